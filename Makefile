# make run   build, start the local service with demo data, open the client against it
# make test  build under AddressSanitizer + UndefinedBehaviorSanitizer and run every test
# make check formatting and layering, without building

SHELL := /bin/bash
export CCACHE_BASEDIR := $(CURDIR)
JOBS ?= $(shell nproc)
SERVICE_PORT ?= 5080

.PHONY: run test check deps npm-deps dev asan release bench dist snap format clean

deps:
	@tools/install-deps.sh

# Package folders with a committed package-lock.json; the build needs them before configuring.
NPM_DIRS := tests/conformance tools/rnnoise

npm-deps: deps
	@for d in $(NPM_DIRS); do \
		if [ -f $$d/package-lock.json ]; then \
			(cd $$d && npm ci --no-audit --no-fund --loglevel=error) || exit 1; fi; done

# Newly listed sources can leave AUTOMOC's stamp behind; dropping it makes AUTOMOC rescan (cheap).
define configure
	@cmake --preset $(1) >/dev/null
	@find build/$(1) -path '*_autogen/timestamp' -delete 2>/dev/null || true
endef

dev: deps npm-deps
	$(call configure,dev)
	@cmake --build --preset dev -j $(JOBS)

asan: deps npm-deps
	$(call configure,asan)
	@cmake --build --preset asan -j $(JOBS)

release: deps npm-deps
	$(call configure,release)
	@cmake --build --preset release -j $(JOBS)

# Only the client and the local service: a first run need not wait for the tests to compile.
run: deps npm-deps
	$(call configure,dev)
	@cmake --build --preset dev -j $(JOBS) --target parlino parlino-localservice
	@tools/run-demo.sh build/dev $(SERVICE_PORT)

test: asan
	@QT_QPA_PLATFORM=offscreen ctest --preset asan

# The release build of the client, its module, the local service and the benchmarks only; then
# what an installation weighs, and every benchmark.
bench: deps npm-deps
	$(call configure,release)
	@cmake --build --preset release -j $(JOBS) --target parlino parlino-voice benches
	@rm -rf build/release/stage
	@cmake --install build/release --prefix build/release/stage >/dev/null
	@echo "installed: $$(du -sh build/release/stage | cut -f1) ($$(cd build/release/stage && find . -type f -printf '%s %p\n' | sort -rn | awk '{printf "%s %.1f MiB; ", $$2, $$1/1048576}'))"
	@echo "debug info beside it, not installed: $$(du -ch build/release/src/app/*.debug | tail -1 | cut -f1)"
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && QT_QPA_PLATFORM=offscreen "$$b"; done

# The release archive a per-user installation is made from (tools/install-user.sh) and that the
# update feed offers: bin/parlino and lib/parlino/ at its top.
VERSION = $(shell awk '/^project/ { for (i = 1; i < NF; i++) if ($$i == "VERSION") print $$(i + 1) }' CMakeLists.txt)
dist: deps npm-deps
	$(call configure,release)
	@cmake --build --preset release -j $(JOBS) --target parlino parlino-voice
	@rm -rf build/release/stage
	@cmake --install build/release --prefix build/release/stage >/dev/null
	@tar -czf build/Parlino_$(VERSION)_x86_64.tar.gz -C build/release/stage --owner=0 --group=0 bin lib
	@echo "build/Parlino_$(VERSION)_x86_64.tar.gz"

FORMATTED = git ls-files -z '*.cpp' '*.h'

format:
	@$(FORMATTED) | xargs -0 clang-format -i

# Every tracked C++ file as the repo's .clang-format wants it; no include against the layer rules.
check: deps
	@$(FORMATTED) | xargs -0 clang-format --dry-run --Werror
	@tools/check-layers.py --self-test >/dev/null
	@tools/check-layers.py

clean:
	rm -rf build
