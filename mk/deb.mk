# The Debian package, included from the Makefile:
#   make deb       build-deb/kavrin_<version>_<arch>.deb from debian/ with dpkg-buildpackage,
#                  checked by lintian (no errors allowed)
#   make test-deb  that package unpacked into a scratch root: its files, its --version, its
#                  manual page and a short session on a pseudo-terminal
# Without root and without debhelper, dpkg-dev or lintian, make deb names them and fails;
# make test-deb (part of make test) says in one line that it is skipped.
DEB_BUILD ?= build-deb

.PHONY: deb test-deb

deb:
	@scripts/ensure-deps.sh deb
	@JOBS=$(JOBS) scripts/make-deb.sh $(DEB_BUILD)

test-deb:
	@scripts/ensure-deps.sh test
	@if scripts/ensure-deps.sh deb test-deb; then \
	  $(MAKE) build KAVRIN_DEPS_CHECKED=1 && JOBS=$(JOBS) scripts/make-deb.sh $(DEB_BUILD) && \
	  scripts/test-deb.sh $(DEB_BUILD) $(BUILD); \
	else [ $$? -eq 2 ]; fi
