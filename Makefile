# The two commands: `make play` runs the game, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
INSTALL_BUILD ?= build-install
UNIT_LABEL ?= unit
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifdef CI
CMAKE_FLAGS += -DKAVRIN_WERROR=ON
endif
# No "Entering directory" lines, neither from this make nor from the one under cmake --build.
MAKEFLAGS += --no-print-directory
# The makes that `make test` and `make bench` run: the packages were checked once, at the start.
TEST_MAKE = $(MAKE) KAVRIN_DEPS_CHECKED=1

.PHONY: all play test unit bench build configure install clean distclean

all: build

# The build tree's game takes the checkout's tune (data/); an installed one, its prefix's.
configure:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) "-DKAVRIN_DATA_DIR=$(CURDIR)/data" >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play:
	@scripts/ensure-deps.sh play
	@$(MAKE) configure
	@cmake --build $(BUILD) -j $(JOBS) --target kavrin
	@mkdir -p play
	@cd play && $(abspath $(BUILD))/kavrin

# Every suite, then their total (scripts/test-all.sh says what runs and how long it may take).
test:
	@scripts/ensure-deps.sh test
	@MAKE="$(MAKE)" JOBS=$(JOBS) scripts/test-all.sh

# make unit T=REGEX: only the tests whose names match, building only the programs that hold
# them; without T, every C++ test, briefly.
unit:
	@scripts/ensure-deps.sh test
	@$(MAKE) configure
	@JOBS=$(JOBS) LABEL=$(UNIT_LABEL) scripts/unit.sh $(BUILD) "$(T)"

bench:
	@scripts/ensure-deps.sh test
	@$(TEST_MAKE) build
	@bench/run.sh $(BUILD)

# The game, its manual page and its tune under PREFIX (default /usr/local), below DESTDIR
# when that is set. The game looks for the tune under PREFIX, so PREFIX is built in: in a
# build tree of its own, which leaves the game of $(BUILD) as it was.
install:
	@scripts/ensure-deps.sh play
	@cmake -S . -B $(INSTALL_BUILD) $(CMAKE_FLAGS) -DKAVRIN_TESTS=OFF -DKAVRIN_BENCH=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(INSTALL_BUILD) -j $(JOBS) --target kavrin
	@DESTDIR="$(DESTDIR)" scripts/install.sh $(INSTALL_BUILD) $(PREFIX)

# Everything the build made. play/ holds the settings of `make play`: only distclean takes it.
BUILT = $(BUILD) $(INSTALL_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(DEB_BUILD) build \
        build-* web/node_modules
clean:
	@rm -rf $(BUILT)
	@echo "Removed the build folders and web/node_modules (make distclean takes play/ too)"

distclean:
	@rm -rf $(BUILT) play
	@echo "Removed the build folders, web/node_modules and play/ with its settings"

# The browser build and its tests live in web/; sanitizer and fuzz runs and the Debian
# package in mk/.
-include web/web.mk
-include mk/reliability.mk
-include mk/deb.mk
-include mk/format.mk
