# Entry points: make run · make test · make package · make bench
SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PACKAGE_DIR ?= dist/korvane
export KORVANE_BUILD_DIR := $(abspath $(BUILD_DIR))

.PHONY: all setup client build package run test test-cpp test-client test-e2e bench clean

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

test: test-cpp test-client test-e2e

# Window tests need a display; xvfb-run gives every ctest run its own.
test-cpp: build
	cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1920x1200x24" ctest --output-on-failure --parallel $(JOBS)

test-client: setup
	npm test --workspace packages/client

test-e2e: build
	npm run test:e2e --if-present --workspace packages/client

bench: client
	cmake -S . -B $(BUILD_DIR)-bench -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_BENCH=ON
	cmake --build $(BUILD_DIR)-bench --parallel $(JOBS)
	bench/run $(BUILD_DIR)-bench

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench dist packages/client/dist
