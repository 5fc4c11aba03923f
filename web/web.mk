# The browser build (included by the top-level Makefile):
#   make web        build build-web/site/ (the page, kavrin.js, kavrin.wasm, font/, data/)
#   make play-web   serve it on 127.0.0.1 and print the address
#   make test-web   the end-to-end tests in headless Chromium
#   make bench-web  figures: program size, load to the first menu, first-visit bytes,
#                   key to frame, idle CPU at 4K
WEB_BUILD ?= build-web
WEB_PORT ?= 8080
# Debian's emscripten finds its JavaScript helpers only through NODE_PATH. Its cache comes
# built and frozen (FROZEN_CACHE), so every user builds from the shared one, read-only.
WEB_ENV = NODE_PATH=/usr/share/nodejs
# emcmake's own echo of the command and CMake's report go to build-web/configure.log, shown
# when the configuration fails.
# Built for size, without exceptions (a throw stops the program, and the page reports it);
# the empty flags clear what an older build tree may still have cached.
WEB_CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=MinSizeRel -DKAVRIN_TESTS=OFF "-DCMAKE_CXX_FLAGS="
ifdef CI
WEB_CMAKE_FLAGS += -DKAVRIN_WERROR=ON
endif

.PHONY: web play-web test-web bench-web

web:
	@web/scripts/ensure-web-deps.sh build
	@mkdir -p $(WEB_BUILD)
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) $(WEB_CMAKE_FLAGS) \
	  >$(WEB_BUILD)/configure.log 2>&1 || { cat $(WEB_BUILD)/configure.log; exit 1; }
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS) --target kavrin_site $(WEB_EXTRA_TARGETS)

# WEB_PORT=8081 make play-web serves on another port.
play-web: web
	@python3 web/scripts/serve.py $(WEB_BUILD)/site $(WEB_PORT)

# Without root and without the browser's tools these two say in one line that they are skipped
# (status 2 from the script), and succeed.
test-web:
	@if web/scripts/ensure-web-deps.sh test test-web; then \
	  $(MAKE) web WEB_EXTRA_TARGETS=kavrin_device_probe && \
	  node web/tests/run.mjs $(WEB_BUILD)/site $(WEB_BUILD)/probe; \
	else [ $$? -eq 2 ]; fi

bench-web:
	@if web/scripts/ensure-web-deps.sh test bench-web; then \
	  $(MAKE) web && node web/bench/figures.mjs $(WEB_BUILD)/site; \
	else [ $$? -eq 2 ]; fi
