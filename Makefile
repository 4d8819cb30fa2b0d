# Entry points: make run · make test · make package · make bench · make fuzz · make soak
SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PACKAGE_DIR ?= dist/korvane
export KORVANE_BUILD_DIR := $(abspath $(BUILD_DIR))
# Seconds each fuzz target runs under `make fuzz` (`make test` gives each 20), and how many
# times `make soak` kills the server under writes (`make test` does 5).
FUZZ_SECONDS ?= 600
SOAK_KILLS ?= 300

.PHONY: all setup client build package run test test-cpp test-client test-e2e test-fuzz bench \
	fuzz soak clean

all: build

setup:
	scripts/setup

# The host embeds the client's production build, so the client is built first.
client: setup
	npm run build --workspace packages/client

build: client
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

package: build
	scripts/package $(BUILD_DIR) $(PACKAGE_DIR)

run: package
	$(PACKAGE_DIR)/korvane

test: test-cpp test-client test-e2e test-fuzz

# Window tests need a display; xvfb-run gives every ctest run its own.
test-cpp: build
	cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1920x1200x24" ctest --output-on-failure --parallel $(JOBS)

# The fakes of view and store tests are held to the built server's API document.
test-client: build
	npm test --workspace packages/client

test-e2e: build
	npm run test:e2e --if-present --workspace packages/client

# libFuzzer targets (clang 16, sanitizers) in their own build folder; see fuzz/run.
test-fuzz: setup
	fuzz/run 20 $(BUILD_DIR)-fuzz

fuzz: setup
	fuzz/run $(FUZZ_SECONDS) $(BUILD_DIR)-fuzz

# The server killed with SIGKILL at random moments under writes, SOAK_KILLS times.
soak: build
	KOR_SOAK_KILLS=$(SOAK_KILLS) $(BUILD_DIR)/packages/server/korvane_server_integration_tests \
	  --gtest_filter='KillSoakTest.*'

bench: client
	cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_BENCH=ON
	cmake --build $(BUILD_DIR)-bench --parallel $(JOBS)
	bench/run $(BUILD_DIR)-bench

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench $(BUILD_DIR)-fuzz dist packages/client/dist
