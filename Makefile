# make run   set up, build and open the app
# make test  set up, build and run the whole test suite
# make bench set up, build and run the benchmarks (they print figures, never fail)
# make install   build, then install into CMAKE_INSTALL_PREFIX (default /usr/local), staged under DESTDIR if set
# make package   build, then the Debian package build/release/kestrova_<version>_<arch>.deb
# make format    rewrite the C++ sources in the house format (make format-check only reports)
# PRESET=debug (or sanitize, tsan) picks the build; each preset builds into build/<its name>, the default into build/release
SHELL := /bin/bash
PRESET ?= default
# Each preset builds into its own directory; the default one is the release build.
BUILD_DIR := build/$(if $(filter default,$(PRESET)),release,$(PRESET))
CMAKE_ARGS ?=

.PHONY: all deps configure build run test bench install package sanitize tsan format format-check clean

all: build

deps:
	@bash scripts/deps.sh

configure: deps
	@cmake --preset $(PRESET) $(CMAKE_ARGS) > /dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $$(nproc)

# Chromium refuses to start as root without its sandbox switched off.
run: build
	@if [ "$$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi; \
	exec $(BUILD_DIR)/Kestrova/kestrova

test: build
	@ctest --preset $(PRESET) -j $$(nproc)

bench: build
	@bash scripts/deps.sh --bench
	@bash bench/run.sh $(BUILD_DIR)

# The installed executable finds its front end relative to itself, so the
# prefix can be chosen here, after the build.
install: build
	@cmake --install $(BUILD_DIR) $(if $(CMAKE_INSTALL_PREFIX),--prefix "$(CMAKE_INSTALL_PREFIX)")

package: build
	@cmake --build --preset $(PRESET) --target package

sanitize: deps
	@cmake --preset sanitize $(CMAKE_ARGS) > /dev/null
	@cmake --build --preset sanitize -j $$(nproc)
	@ctest --preset sanitize -j $$(nproc)

# The tests whose subject runs on several threads (KV_CONCURRENCY_TESTS in
# CMakeLists.txt) under ThreadSanitizer.
tsan: deps
	@cmake --preset tsan $(CMAKE_ARGS) > /dev/null
	@cmake --build --preset tsan -j $$(nproc)
	@ctest --preset tsan -j $$(nproc)

# Rewrites the C++ sources in the house format; format-check only reports.
format: deps
	@bash scripts/format.sh

format-check: deps
	@bash scripts/format.sh --check

clean:
	@rm -rf build
