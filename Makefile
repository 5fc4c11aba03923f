# The two commands: `make play` runs the game, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifdef CI
CMAKE_FLAGS += -DKAVRIN_WERROR=ON
endif

.PHONY: all play test bench build configure clean

all: build

configure:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play:
	@scripts/ensure-deps.sh play
	@$(MAKE) --no-print-directory configure
	@cmake --build $(BUILD) -j $(JOBS) --target kavrin
	@mkdir -p play
	@[ -f play/tiletune.dmz ] || [ ! -f data/tiletune.dmz ] || cp data/tiletune.dmz play/
	@cd play && ../$(BUILD)/kavrin

test:
	@scripts/ensure-deps.sh test
	@$(MAKE) --no-print-directory build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-web
	@$(MAKE) --no-print-directory check
	@$(MAKE) --no-print-directory fuzz-ci

bench:
	@scripts/ensure-deps.sh test
	@$(MAKE) --no-print-directory build
	@bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)

# The browser build and its tests live in web/; sanitizer and fuzz runs in mk/.
-include web/web.mk
-include mk/reliability.mk
