# The two set-up commands: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all deps test-deps package-deps build run test package screenshot bench firmware clean

all: build

deps:
	@scripts/install-deps.sh build

test-deps:
	@scripts/install-deps.sh test

package-deps:
	@scripts/install-deps.sh package

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

# The program and its web folder only; `make test` builds everything.
build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target quorvane quorvane_htdocs

run: build
	$(BUILD_DIR)/dist/quorvane

# Configured again, so that tools installed since the last configuration (npm) are found.
# The package test installs into the system; .ci/run runs it on its own.
test: test-deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS) -LE package

# The Debian package $(BUILD_DIR)/quorvane_<version>_<architecture>.deb; see README.md. cpack
# gives the parts of the package file the rights of the umask, so one umask for every build.
package: package-deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target quorvane quorvane_htdocs
	cd $(BUILD_DIR) && umask 022 && cpack -G DEB

# The window as it looks on first start, rendered without a display.
screenshot: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target quorvane_screenshot
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/app/quorvane_screenshot docs/window.png

# The server against Debian's nginx on 127.0.0.1, and the idle program; see bench/README.md.
# Never part of `make test`. BENCH_ARGS passes options to bench/run-comparison.sh. Built as
# `make build` and the package build it (the project's default build type), so that the figures
# are those of the program people run.
BENCH_BUILD_DIR ?= build-bench
BENCH_ARGS ?=
bench:
	@scripts/install-deps.sh bench
	cmake -S . -B $(BENCH_BUILD_DIR) -U CMAKE_BUILD_TYPE -DQUORVANE_BUILD_GUI=ON
	cmake --build $(BENCH_BUILD_DIR) -j$(JOBS) --target quorvane_bench_tools
	bench/run-comparison.sh $(BENCH_BUILD_DIR) $(BENCH_ARGS)
	bench/run-serial-comparison.sh $(BENCH_BUILD_DIR)

# The board's firmware for an Arduino Uno or Nano (firmware/README.md): the .hex with its flash
# and RAM use, built as `make test` builds it. `make -C firmware upload PORT=...` flashes it.
firmware:
	@scripts/install-deps.sh firmware
	$(MAKE) --no-print-directory -C firmware OUT=$(abspath $(BUILD_DIR))/firmware/board

clean:
	rm -rf $(BUILD_DIR)
