# Sanitizer and fuzz runs, included from the Makefile.
#   make check     every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer;
#                  any sanitizer report fails, also one from the game binary under a test
#   make fuzz      each fuzz target for FUZZ_SECONDS (default 300), new finds merged into
#                  fuzz/corpus/<target>/
#   make fuzz-ci   each fuzz target briefly (FUZZ_CI_SECONDS, default 15) from the committed
#                  corpus, after replaying all of it
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_CI_SECONDS ?= 15
FUZZ_TARGETS := fact_line key_decoder program
FUZZ_FLAGS := -max_len=4096 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1

SANITIZER_REPORTS = $(abspath $(ASAN_BUILD))/sanitizer-reports
# Sound plugins' own leaks are suppressed (mk/lsan.supp). PipeWire is asked to keep its modules
# loaded: a module unloaded before exit leaves only "<unknown module>" frames that no
# suppression can name.
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:log_path=$(SANITIZER_REPORTS)/asan \
                LSAN_OPTIONS=suppressions=$(abspath mk/lsan.supp) PIPEWIRE_DLCLOSE=false \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SANITIZER_REPORTS)/ubsan

.PHONY: check fuzz fuzz-ci fuzz-build

check:
	@scripts/ensure-deps.sh test
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DKAVRIN_SANITIZE=ON -DKAVRIN_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@rm -rf $(SANITIZER_REPORTS) && mkdir -p $(SANITIZER_REPORTS) && chmod 1777 $(SANITIZER_REPORTS)
	@$(SANITIZER_ENV) JOBS=$(JOBS) scripts/ctest-brief.sh sanitizers $(ASAN_BUILD)
	@if [ -n "$$(ls -A $(SANITIZER_REPORTS))" ]; then \
	  echo "Sanitizer reports:"; cat $(SANITIZER_REPORTS)/*; exit 1; fi
	@echo "check: no sanitizer reports"

# The fuzz runs are in scripts/fuzz.sh; without clang a user who is not root is told in one
# line that they are skipped.
FUZZ_ENV = FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) \
           FUZZ_CI_SECONDS=$(FUZZ_CI_SECONDS) FUZZ_TARGETS="$(FUZZ_TARGETS)" \
           FUZZ_FLAGS="$(FUZZ_FLAGS)" JOBS=$(JOBS)

fuzz-build:
	@$(FUZZ_ENV) scripts/fuzz.sh build

fuzz:
	@$(FUZZ_ENV) scripts/fuzz.sh run

fuzz-ci:
	@$(FUZZ_ENV) scripts/fuzz.sh ci
