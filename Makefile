# make run   set up, build and open the app
# make test  set up, build and run the whole test suite
# make bench set up, build and run the benchmarks (they print figures, never fail)
# make install   build, then install into CMAKE_INSTALL_PREFIX (default /usr/local), staged under DESTDIR if set
# make package   build, then the Debian package build/release/kestrova_<version>_<arch>.deb
SHELL := /bin/bash
PRESET ?= default
# Each preset builds into its own directory; the default one is the release build.
BUILD_DIR := build/$(if $(filter default,$(PRESET)),release,$(PRESET))
CMAKE_ARGS ?=

.PHONY: all deps configure build run test bench install package sanitize tsan clean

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

# The concurrent tests (clinical repository, listener, secret stores, process
# runner, sandboxed agent runner) under
# ThreadSanitizer.
tsan: deps
	@cmake --preset tsan $(CMAKE_ARGS) > /dev/null
	@cmake --build --preset tsan -j $$(nproc)
	@ctest --preset tsan -j $$(nproc)

clean:
	@rm -rf build
