# Front end over CMake: `make run` builds the program and kalvo-db and lists today from the bundled
# database, `make test` builds everything and runs every test, `make install` installs (PREFIX, default
# /usr/local; DESTDIR for a staged install). TESTS=OFF configures without the tests and GoogleTest.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# CMake's own makefiles call make again for every target; their "Entering directory" lines say nothing.
MAKEFLAGS += --no-print-directory

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(TESTS),-DKALVO_BUILD_TESTS=$(TESTS)) >/dev/null
TESTS_ON = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVO_BUILD_TESTS=ON >/dev/null
# What a user runs; the test programs are built only by `make test`.
PROGRAMS = --target kalvo_exe kalvo_db

.PHONY: all build run test install clean

all: build

# kalvo-db needs libical; the tests also read its iCalendar export back with Python's icalendar.
build:
	tools/need_packages.sh libical-dev
	$(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) $(PROGRAMS)

run: build
	KALVO="$(CURDIR)/data" $(BUILD)/kalvo $(ARGS)

test:
	tools/need_packages.sh libical-dev python3-icalendar
	$(TESTS_ON)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# Configures only a tree that is not there yet, so that `sudo make install` after `make` leaves the
# build tree to its owner.
install:
	test -f $(BUILD)/CMakeCache.txt || $(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) $(PROGRAMS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

clean:
	rm -rf $(BUILD)
