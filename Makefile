# Front end over CMake: `make run` builds the program and kalvo-db and lists today from the bundled
# database, `make test` builds everything and runs every test, `make install` installs (PREFIX, default
# /usr/local; DESTDIR for a staged install) and `make uninstall` removes it again with the same
# PREFIX and DESTDIR. `make deb` builds the Debian package. TESTS=OFF configures without the tests
# and GoogleTest.
BUILD ?= build
# Where `make deb` copies the tree and builds the package.
DEB_BUILD ?= $(BUILD)-deb
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# CMake's own makefiles call make again for every target; their "Entering directory" lines say nothing.
MAKEFLAGS += --no-print-directory

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(TESTS),-DKALVO_BUILD_TESTS=$(TESTS)) >/dev/null
TESTS_ON = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVO_BUILD_TESTS=ON >/dev/null
# What a user runs; the test programs are built only by `make test`.
PROGRAMS = --target kalvo_exe kalvo_db

.PHONY: all build run test install uninstall deb clean

all: build

# kalvo-db needs libical; the tests also read its iCalendar export back with Python's icalendar and
# render the manual pages with groff, and are skipped without them.
build:
	tools/need_packages.sh libical-dev
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) $(PROGRAMS)

run: build
	KALVO="$(CURDIR)/data" $(BUILD)/kalvo $(ARGS)

test:
	tools/need_packages.sh libical-dev --optional python3-icalendar groff-base
	$(TESTS_ON)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# Configures only a tree that is not there yet, so that `sudo make install` after `make` leaves the
# build tree to its owner.
install:
	test -f $(BUILD)/CMakeCache.txt || $(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) $(PROGRAMS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

# By the manifest that the install left beside the database, so the build tree need not be there;
# a file its user changed or made stays, and is named.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -D KALVO_PREFIX="$(PREFIX)" -D KALVO_BUILD_DIR="$(BUILD)" -P cmake/Uninstall.cmake

# The package, with debian/ and dpkg-buildpackage, from a copy of the tree (the build leaves its
# files beside the source directory, and debian/rules clean in it), then checked by lintian: an
# error or a warning fails. The package is left here as kalvo_VERSION_ARCH.deb.
deb:
	tools/need_packages.sh dpkg-dev debhelper lintian libical-dev
	rm -rf $(DEB_BUILD)
	mkdir -p $(DEB_BUILD)/kalvo
	tar -c --exclude-vcs --exclude=./build --exclude='./build-*' --exclude='./$(BUILD)' --exclude='./$(DEB_BUILD)' \
	  --exclude='./*.deb' . | tar -x -C $(DEB_BUILD)/kalvo
	cd $(DEB_BUILD)/kalvo && dpkg-buildpackage --build=binary --no-sign --jobs-try=$(JOBS)
	lintian --fail-on error,warning $(DEB_BUILD)/kalvo_*.changes
	rm -f kalvo_*.deb
	cp $(DEB_BUILD)/kalvo_*.deb .

clean:
	rm -rf $(BUILD) $(DEB_BUILD) kalvo_*.deb
