!KALVO/PC II history database for August
B08011744 Jean-Baptiste Lamarck, French naturalist, born
B08011819 Herman Melville, American novelist, born
B08011936 Yves Saint Laurent, French fashion designer, born
B08011942 Jerry Garcia, American guitarist of the Grateful Dead, born
B08021834 Frederic Auguste Bartholdi, sculptor of the Statue of Liberty, born
B08021924 James Baldwin, American writer, born
B08021932 Peter O'Toole, British-Irish actor, born
B08031920 P. D. James, English crime novelist, born
B08031926 Tony Bennett, American singer, born
B08031940 Martin Sheen, American actor, born
B08031941 Martha Stewart, American businesswoman, born
B08041792 Percy Bysshe Shelley, English poet, born
B08041900 Queen Elizabeth The Queen Mother, born
B08041901 Louis Armstrong, American jazz trumpeter, born
B08041961 Barack Obama, 44th US president, born
B08051850 Guy de Maupassant, French writer, born
B08051906 John Huston, American film director, born
B08051930 Neil Armstrong, American astronaut, born
B08061809 Alfred Tennyson, English poet, born
B08061881 Alexander Fleming, Scottish discoverer of penicillin, born
B08061911 Lucille Ball, American comedian and actress, born
B08061928 Andy Warhol, American pop artist, born
B08071876 Mata Hari, Dutch dancer executed as a spy, born
B08071942 Garrison Keillor, American radio host and writer, born
B08071975 Charlize Theron, South African-American actress, born
B08081902 Paul Dirac, English theoretical physicist, born
B08081937 Dustin Hoffman, American actor, born
B08081981 Roger Federer, Swiss tennis player, born
B08091896 Jean Piaget, Swiss psychologist, born
B08091914 Tove Jansson, Finnish author of the Moomin books, born
B08091963 Whitney Houston, American singer, born
B08101874 Herbert Hoover, 31st US president, born
B08101928 Eddie Fisher, American singer, born
B08101960 Antonio Banderas, Spanish actor, born
B08111921 Alex Haley, American author of Roots, born
B08111950 Steve Wozniak, co-founder of Apple, born
B08111953 Hulk Hogan, American professional wrestler, born
B08121880 Christy Mathewson, American baseball pitcher, born
B08121881 Cecil B. DeMille, American film director, born
B08121887 Erwin Schrodinger, Austrian physicist, born
B08121971 Pete Sampras, American tennis player, born
B08131860 Annie Oakley, American sharpshooter, born
B08131899 Alfred Hitchcock, British film director, born
B08131926 Fidel Castro, Cuban revolutionary leader, born
B08141777 Hans Christian Orsted, Danish physicist, born
B08141945 Steve Martin, American comedian and actor, born
B08141959 Magic Johnson, American basketball player, born
B08141966 Halle Berry, American actress, born
B08151769 Napoleon Bonaparte, French emperor, born
B08151771 Sir Walter Scott, Scottish novelist, born
B08151912 Julia Child, American cook and TV presenter, born
B08151950 Anne, Princess Royal, born
B08161920 Charles Bukowski, American poet and novelist, born
B08161954 James Cameron, Canadian film director, born
B08161958 Madonna, American singer, born
B08171786 Davy Crockett, American frontiersman, born
B08171930 Ted Hughes, English poet, born
B08171943 Robert De Niro, American actor, born
B08171960 Sean Penn, American actor, born
B08181750 Antonio Salieri, Italian composer, born
B08181774 Meriwether Lewis, American explorer, born
B08181936 Robert Redford, American actor and director, born
B08181952 Patrick Swayze, American actor, born
B08191871 Orville Wright, American aviation pioneer, born
B08191883 Coco Chanel, French fashion designer, born
B08191902 Ogden Nash, American poet, born
B08191946 Bill Clinton, 42nd US president, born
B08201833 Benjamin Harrison, 23rd US president, born
B08201890 H. P. Lovecraft, American horror writer, born
B08201948 Robert Plant, singer of Led Zeppelin, born
B08211904 Count Basie, American jazz bandleader, born
B08211936 Wilt Chamberlain, American basketball player, born
B08211973 Sergey Brin, co-founder of Google, born
B08211986 Usain Bolt, Jamaican sprinter, born
B08221862 Claude Debussy, French composer, born
B08221893 Dorothy Parker, American writer and wit, born
B08221902 Leni Riefenstahl, German film director, born
B08221920 Ray Bradbury, American science fiction writer, born
B08231754 Louis XVI, king of France, born
B08231769 Georges Cuvier, French naturalist, born
B08231912 Gene Kelly, American dancer and actor, born
B08231978 Kobe Bryant, American basketball player, born
B08241899 Jorge Luis Borges, Argentine writer, born
B08241947 Paulo Coelho, Brazilian novelist, born
B08241957 Stephen Fry, English actor and writer, born
B08251744 Johann Gottfried Herder, German philosopher, born
B08251918 Leonard Bernstein, American composer and conductor, born
B08251930 Sean Connery, Scottish actor, born
B08251958 Tim Burton, American film director, born
B08261740 Joseph-Michel Montgolfier, French balloon pioneer, born
B08261743 Antoine Lavoisier, French chemist, born
B08261910 Mother Teresa, Catholic nun and missionary, born
B08261980 Macaulay Culkin, American actor, born
B08271770 Georg Wilhelm Friedrich Hegel, German philosopher, born
B08271908 Don Bradman, Australian cricketer, born
B08271908 Lyndon B. Johnson, 36th US president, born
B08281749 Johann Wolfgang von Goethe, German writer, born
B08281774 Elizabeth Ann Seton, first US-born Catholic saint, born
B08281965 Shania Twain, Canadian singer, born
B08291915 Ingrid Bergman, Swedish actress, born
B08291920 Charlie Parker, American jazz saxophonist, born
B08291936 John McCain, American senator, born
B08291958 Michael Jackson, American singer, born
B08301797 Mary Shelley, English author of Frankenstein, born
B08301871 Ernest Rutherford, New Zealand-born physicist, born
B08301930 Warren Buffett, American investor, born
B08301972 Cameron Diaz, American actress, born
B08311870 Maria Montessori, Italian educator, born
B08311908 William Saroyan, American writer, born
B08311945 Van Morrison, Northern Irish singer, born
B08311949 Richard Gere, American actor, born
S08011834 Slavery was abolished throughout most of the British Empire
S08011876 Colorado became the 38th state of the United States
S08011936 The Summer Olympic Games opened in Berlin
S08011944 The Polish Home Army began the Warsaw Uprising
S08011966 A sniper shot dozens of people from the University of Texas tower
S08011981 The cable music channel MTV began broadcasting
S08012007 A highway bridge over the Mississippi collapsed in Minneapolis
S08021776 Members of Congress began signing the Declaration of Independence
S08021876 Wild Bill Hickok was shot dead while playing poker in Deadwood
S08021923 President Warren G. Harding died in San Francisco
S08021934 President Hindenburg died and Hitler took over as head of state
S08021945 The Potsdam Conference ended
S08021980 A bomb at Bologna railway station killed 85 people
S08021990 Iraq invaded Kuwait
S08031492 Christopher Columbus sailed from Palos, Spain, on his first voyage
S08031914 Germany declared war on France
S08031936 Jesse Owens won the 100 metres at the Berlin Olympics
S08031958 The submarine USS Nautilus passed under the North Pole
S08031960 Niger became independent of France
S08032004 NASA launched the MESSENGER probe to Mercury
S08041789 The French National Assembly voted to abolish feudal privileges
S08041892 Andrew and Abby Borden were murdered in Fall River, Massachusetts
S08041914 Britain declared war on Germany
S08041944 Anne Frank and her family were arrested in Amsterdam
S08041964 The bodies of three murdered civil rights workers were found
S08042020 An explosion at the port of Beirut killed over 200 people
S08051858 The first transatlantic telegraph cable was completed
S08051914 The first electric traffic light was installed in Cleveland, Ohio
S08051962 Nelson Mandela was arrested in South Africa
S08051963 The Partial Nuclear Test Ban Treaty was signed in Moscow
S08052011 NASA launched the Juno probe to Jupiter
S08061806 Francis II gave up the crown, ending the Holy Roman Empire
S08061825 Bolivia declared its independence
S08061926 Gertrude Ederle became the first woman to swim the English Channel
S08061945 The United States dropped an atomic bomb on Hiroshima
S08061962 Jamaica became independent of Britain
S08061965 President Johnson signed the Voting Rights Act
S08071782 George Washington created the Badge of Military Merit
S08071947 Thor Heyerdahl's raft Kon-Tiki ran onto a Polynesian reef
S08071960 Ivory Coast became independent of France
S08071964 Congress passed the Gulf of Tonkin Resolution
S08071974 Philippe Petit walked a high wire between the Twin Towers
S08071998 Bombs struck the US embassies in Kenya and Tanzania
S08081945 The Soviet Union declared war on Japan
S08081963 Robbers held up a mail train in England in the Great Train Robbery
S08081967 ASEAN was founded in Bangkok
S08081969 The Beatles were photographed on the Abbey Road zebra crossing
S08081974 President Richard Nixon announced his resignation
S08082008 The Summer Olympic Games opened in Beijing
S08091842 The Webster-Ashburton Treaty settled the Maine-Canada border
S08091936 Jesse Owens won his fourth gold medal at the Berlin Olympics
S08091945 The United States dropped an atomic bomb on Nagasaki
S08091965 Singapore separated from Malaysia and became independent
S08091969 Members of the Manson family murdered Sharon Tate and four others
S08091974 Gerald Ford was sworn in as president
S08092014 A police officer shot and killed Michael Brown in Ferguson, Missouri
S08101792 Insurgents stormed the Tuileries Palace in Paris
S08101809 Quito declared independence from Spain
S08101821 Missouri became the 24th state of the United States
S08101846 The Smithsonian Institution was established
S08101990 The Magellan probe went into orbit around Venus
S08111929 Babe Ruth hit his 500th home run
S08111934 Alcatraz received its first federal prisoners
S08111960 Chad became independent of France
S08111965 Riots broke out in the Watts district of Los Angeles
S08111984 President Reagan joked about bombing Russia during a sound check
S08111999 A total solar eclipse was seen across Europe
S08121851 Isaac Singer was granted a patent for his sewing machine
S08121898 Spain and the United States signed a peace protocol
S08121960 NASA launched Echo 1, the first communications satellite balloon
S08121981 IBM introduced its Personal Computer
S08121985 Japan Airlines Flight 123 crashed, killing 520 people
S08121990 The Tyrannosaurus rex fossil named Sue was found in South Dakota
S08122000 The Russian submarine Kursk sank in the Barents Sea
S08131521 Hernan Cortes captured the Aztec capital Tenochtitlan
S08131898 US forces took the city of Manila
S08131960 The Central African Republic became independent of France
S08131961 East Germany closed the border and began building the Berlin Wall
S08132004 The Summer Olympic Games opened in Athens
S08141935 President Roosevelt signed the Social Security Act
S08141941 Roosevelt and Churchill issued the Atlantic Charter
S08141945 Japan accepted the Allied terms of surrender
S08142003 A blackout starting in Ohio hit the northeastern US and Ontario
S08151914 The Panama Canal opened to traffic
S08151945 Emperor Hirohito announced Japan's surrender by radio
S08151947 India became independent
S08151948 The Republic of Korea was proclaimed in Seoul
S08151960 The Republic of the Congo became independent of France
S08151969 The Woodstock music festival began in New York State
S08151971 President Nixon ended the convertibility of the dollar into gold
S08161777 American militia won the Battle of Bennington
S08161812 US General William Hull surrendered Detroit to the British
S08161858 Queen Victoria sent a telegram to President Buchanan by cable
S08161954 The first issue of Sports Illustrated was published
S08161960 Cyprus became independent of Britain
S08161977 Elvis Presley died at Graceland in Memphis
S08162009 Usain Bolt ran 100 metres in a world record 9.58 seconds
S08171807 Robert Fulton's steamboat made its first trip up the Hudson
S08171945 Indonesia proclaimed its independence
S08171945 George Orwell's Animal Farm was published
S08171960 Gabon became independent of France
S08171978 Double Eagle II completed the first balloon flight across the Atlantic
S08171998 President Clinton admitted a relationship with Monica Lewinsky
S08171999 An earthquake near Izmit, Turkey, killed over 17,000 people
S08181868 Pierre Janssen saw the spectral line of helium during an eclipse
S08181920 Tennessee ratified the 19th Amendment giving US women the vote
S08181958 Vladimir Nabokov's Lolita was published in the United States
S08181963 James Meredith graduated from the University of Mississippi
S08181969 Jimi Hendrix closed the Woodstock festival
S08181977 South African activist Steve Biko was arrested
S08191812 USS Constitution defeated HMS Guerriere
S08191839 The daguerreotype process was made public in Paris
S08191934 German voters approved Hitler as Fuhrer in a referendum
S08191942 Allied troops made a raid on Dieppe, France
S08191991 Hard-liners launched a coup against Mikhail Gorbachev
S08192003 A truck bomb at the UN headquarters in Baghdad killed 22 people
S08201866 President Andrew Johnson formally declared the Civil War over
S08201940 Leon Trotsky was attacked with an ice axe in Mexico City
S08201975 NASA launched the Viking 1 mission to Mars
S08201977 NASA launched the Voyager 2 space probe
S08201991 Estonia declared the restoration of its independence
S08211831 Nat Turner began a slave rebellion in Virginia
S08211858 Abraham Lincoln and Stephen Douglas held their first debate
S08211911 The Mona Lisa was stolen from the Louvre
S08211959 Hawaii became the 50th state of the United States
S08211986 A gas cloud from Lake Nyos in Cameroon killed about 1,700 people
S08212017 A total solar eclipse crossed the United States
S08221485 Henry Tudor defeated Richard III at the Battle of Bosworth Field
S08221851 The yacht America won the race later named the America's Cup
S08221864 The first Geneva Convention was signed
S08221922 Irish leader Michael Collins was killed in an ambush
S08221962 Charles de Gaulle escaped an assassination attempt near Paris
S08231305 Scottish leader William Wallace was executed in London
S08231927 Sacco and Vanzetti were executed in Massachusetts
S08231939 Germany and the Soviet Union signed a non-aggression pact
S08231966 Lunar Orbiter 1 took the first picture of Earth from near the Moon
S08231973 A bank robbery in Stockholm turned into a six-day hostage siege
S08231989 About two million people formed a human chain across the Baltic states
S08241572 The St. Bartholomew's Day massacre of Huguenots began in Paris
S08241814 British troops burned the White House and the Capitol
S08241949 The North Atlantic Treaty came into force
S08241991 Ukraine declared its independence
S08241992 Hurricane Andrew struck southern Florida
S08242006 Astronomers reclassified Pluto as a dwarf planet
S08251825 Uruguay declared its independence
S08251835 The New York Sun began printing its Great Moon Hoax
S08251916 The US National Park Service was created
S08251944 Paris was liberated from German occupation
S08251991 Linus Torvalds announced the operating system later called Linux
S08252012 Voyager 1 crossed into interstellar space
S08261071 The Seljuk Turks defeated the Byzantines at Manzikert
S08261346 The English defeated the French at the Battle of Crecy
S08261789 France adopted the Declaration of the Rights of Man and of the Citizen
S08261883 Krakatoa in Indonesia began the climactic phase of its eruption
S08261920 The 19th Amendment giving US women the vote was certified
S08261978 Albino Luciani was elected Pope John Paul I
S08261978 Sigmund Jahn became the first German in space
S08271859 Edwin Drake struck oil at Titusville, Pennsylvania
S08271883 Explosions destroyed most of the island of Krakatoa
S08271896 Britain defeated Zanzibar in a war that lasted under an hour
S08271928 The Kellogg-Briand Pact renouncing war was signed in Paris
S08271979 Lord Mountbatten was killed by an IRA bomb in Ireland
S08271991 Moldova declared its independence
S08272003 Mars came closer to Earth than at any time in 60,000 years
S08281789 William Herschel discovered Enceladus, a moon of Saturn
S08281833 The Slavery Abolition Act received royal assent in Britain
S08281845 The first issue of Scientific American was published
S08281955 Fourteen-year-old Emmett Till was murdered in Mississippi
S08281963 Martin Luther King Jr. gave his "I Have a Dream" speech
S08281968 Police clashed with protesters at the Democratic convention in Chicago
S08291831 Michael Faraday discovered electromagnetic induction
S08291842 The Treaty of Nanking ended the First Opium War
S08291949 The Soviet Union tested its first atomic bomb
S08291966 The Beatles played their last paid concert, at Candlestick Park
S08292005 Hurricane Katrina made landfall on the US Gulf Coast
S08301918 Lenin was shot and wounded in an assassination attempt in Moscow
S08301963 The hotline between Washington and Moscow went into service
S08301967 The Senate confirmed Thurgood Marshall to the Supreme Court
S08301983 Guion Bluford became the first African American in space
S08301984 The Space Shuttle Discovery made its first flight
S08301999 East Timor voted for independence from Indonesia
S08311888 Mary Ann Nichols was murdered in Whitechapel, London
S08311957 Malaya became independent of Britain
S08311962 Trinidad and Tobago became independent of Britain
S08311980 Polish strikers won the Gdansk Agreement, leading to Solidarity
S08311991 Kyrgyzstan declared its independence
S08311997 Diana, Princess of Wales, died after a car crash in Paris
zzzzzzzzzz
zzzzzzzzzz
