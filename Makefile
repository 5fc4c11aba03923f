# The two commands: `make play` runs the game, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifdef CI
CMAKE_FLAGS += -DKAVRIN_WERROR=ON
endif
# No "Entering directory" lines, neither from this make nor from the one under cmake --build.
MAKEFLAGS += --no-print-directory
# The makes that `make test` runs: it has checked the packages once, at its start.
TEST_MAKE = $(MAKE) KAVRIN_DEPS_CHECKED=1

.PHONY: all play test bench build configure install clean distclean

all: build

configure:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play:
	@scripts/ensure-deps.sh play
	@$(MAKE) configure
	@cmake --build $(BUILD) -j $(JOBS) --target kavrin
	@mkdir -p play
	@[ -f play/tiletune.dmz ] || [ ! -f data/tiletune.dmz ] || cp data/tiletune.dmz play/
	@cd play && $(abspath $(BUILD))/kavrin

test:
	@scripts/ensure-deps.sh test
	@$(TEST_MAKE) build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(TEST_MAKE) test-web
	@$(TEST_MAKE) check
	@$(TEST_MAKE) fuzz-ci
	@$(TEST_MAKE) test-deb

bench:
	@scripts/ensure-deps.sh test
	@$(TEST_MAKE) build
	@bench/run.sh $(BUILD)

# The game, its manual page and its tune under PREFIX (default /usr/local), below DESTDIR
# when that is set. The game looks for the tune under PREFIX, so PREFIX is built in.
install:
	@scripts/ensure-deps.sh play
	@$(MAKE) configure
	@cmake --build $(BUILD) -j $(JOBS) --target kavrin
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# Everything the build made. play/ holds the settings of `make play`: only distclean takes it.
clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(DEB_BUILD) build build-* \
	  web/node_modules
	@echo "Removed the build folders and web/node_modules; make distclean removes play/ too"

distclean: clean
	@rm -rf play
	@echo "Removed play/ with its settings"

# The browser build and its tests live in web/; sanitizer and fuzz runs and the Debian
# package in mk/.
-include web/web.mk
-include mk/reliability.mk
-include mk/deb.mk
-include mk/format.mk
