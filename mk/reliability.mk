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

.PHONY: check fuzz fuzz-ci fuzz-build fuzz-deps

check:
	@scripts/ensure-deps.sh test
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DKAVRIN_SANITIZE=ON -DKAVRIN_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@rm -rf $(SANITIZER_REPORTS) && mkdir -p $(SANITIZER_REPORTS) && chmod 1777 $(SANITIZER_REPORTS)
	@$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	@if [ -n "$$(ls -A $(SANITIZER_REPORTS))" ]; then \
	  echo "Sanitizer reports:"; cat $(SANITIZER_REPORTS)/*; exit 1; fi
	@echo "check: no sanitizer reports"

# libFuzzer comes with clang; its runtime is in libclang-rt-14-dev.
fuzz-deps:
	@if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then \
	  if [ "$$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then \
	    echo "Installing clang libclang-rt-14-dev ..."; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null; \
	  else \
	    echo "Fuzzing needs the Debian packages clang and libclang-rt-14-dev" >&2; exit 1; \
	  fi; \
	fi

fuzz-build: fuzz-deps
	@scripts/ensure-deps.sh play
	@cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addsuffix _fuzzer,$(FUZZ_TARGETS))

# The targets run side by side; what they find new is merged into the committed corpus,
# keeping only inputs that reach code the corpus did not.
fuzz: fuzz-build
	@rm -rf $(FUZZ_BUILD)/new $(FUZZ_BUILD)/artifacts
	@for t in $(FUZZ_TARGETS); do mkdir -p $(FUZZ_BUILD)/new/$$t $(FUZZ_BUILD)/artifacts; done
	@pids=""; for t in $(FUZZ_TARGETS); do \
	  $(FUZZ_BUILD)/$${t}_fuzzer $(FUZZ_FLAGS) -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t- $(FUZZ_BUILD)/new/$$t fuzz/corpus/$$t \
	    > $(FUZZ_BUILD)/$$t.log 2>&1 & pids="$$pids $$!"; \
	done; status=0; for p in $$pids; do wait $$p || status=1; done; \
	for t in $(FUZZ_TARGETS); do \
	  echo "$$t: $$(grep -o 'stat::number_of_executed_units: *[0-9]*' $(FUZZ_BUILD)/$$t.log | grep -o '[0-9]*$$') executions"; \
	  $(FUZZ_BUILD)/$${t}_fuzzer -merge=1 fuzz/corpus/$$t $(FUZZ_BUILD)/new/$$t >/dev/null 2>&1; \
	done; \
	if [ -n "$$(ls -A $(FUZZ_BUILD)/artifacts)" ]; then echo "Findings in $(FUZZ_BUILD)/artifacts:"; ls $(FUZZ_BUILD)/artifacts; exit 1; fi; \
	exit $$status

fuzz-ci: fuzz-build
	@rm -rf $(FUZZ_BUILD)/ci && mkdir -p $(FUZZ_BUILD)/ci/artifacts
	@for t in $(FUZZ_TARGETS); do \
	  $(FUZZ_BUILD)/$${t}_fuzzer -runs=0 fuzz/corpus/$$t >$(FUZZ_BUILD)/ci/$$t-replay.log 2>&1 \
	    || { cat $(FUZZ_BUILD)/ci/$$t-replay.log; exit 1; }; \
	done
	@pids=""; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/ci/$$t; cp fuzz/corpus/$$t/* $(FUZZ_BUILD)/ci/$$t/; \
	  $(FUZZ_BUILD)/$${t}_fuzzer $(FUZZ_FLAGS) -max_total_time=$(FUZZ_CI_SECONDS) \
	    -artifact_prefix=$(FUZZ_BUILD)/ci/artifacts/$$t- $(FUZZ_BUILD)/ci/$$t \
	    > $(FUZZ_BUILD)/ci/$$t.log 2>&1 & pids="$$pids $$!"; \
	done; status=0; for p in $$pids; do wait $$p || status=1; done; \
	for t in $(FUZZ_TARGETS); do \
	  echo "fuzz-ci $$t: $$(grep -o 'stat::number_of_executed_units: *[0-9]*' $(FUZZ_BUILD)/ci/$$t.log | grep -o '[0-9]*$$') executions"; \
	done; \
	if [ $$status -ne 0 ]; then for t in $(FUZZ_TARGETS); do tail -n 30 $(FUZZ_BUILD)/ci/$$t.log; done; \
	  echo "Findings in $(FUZZ_BUILD)/ci/artifacts"; exit 1; fi
