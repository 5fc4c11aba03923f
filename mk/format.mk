# The C++ sources in the style of .clang-format, included from the Makefile.
#   make format        rewrite every tracked C++ file that clang-format would change
#   make format-check  name the files clang-format would change, and fail if there are any
CLANG_FORMAT ?= clang-format
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')

.PHONY: format format-check

format:
	@scripts/ensure-deps.sh format
	@$(CLANG_FORMAT) -i $(FORMAT_FILES)

format-check:
	@scripts/ensure-deps.sh format
	@bad=$$(for f in $(FORMAT_FILES); do $(CLANG_FORMAT) --dry-run -Werror "$$f" >/dev/null 2>&1 || echo "$$f"; done); \
	  if [ -n "$$bad" ]; then echo "format-check: clang-format would change:"; echo "$$bad" | sed 's/^/  /'; \
	    echo "run make format"; exit 1; fi; \
	  echo "format-check: $(words $(FORMAT_FILES)) files as .clang-format has them"
