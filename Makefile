# Every target installs what is missing first (scripts/install-deps.sh is idempotent).
SHELL := /bin/bash
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# The stand-in service's address; `make run` starts it unless SERVICE_BASE_URL names a real service.
STAND_IN_PORT ?= 18600
export STAND_IN_PORT

# The Debian package of the host (CPack) in $(BUILD_DIR): `apt-get install ./$(BUILD_DIR)/ambermoor-client_*.deb`.
.PHONY: package
package: build
	cd $(BUILD_DIR) && cpack -G DEB

.PHONY: all deps ui native build test test-native test-ui test-e2e run bench fuzz lint format clean

all: build

deps:
	@bash scripts/install-deps.sh

ui: deps
	npx tsc --noEmit -p tsconfig.json
	npx vite build

native: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: ui
	$(MAKE) native

# Builds and runs every check and test suite, the groups side by side (scripts/run-tests.sh); prints each
# phase's time at the end.
test:
	JOBS=$(JOBS) BUILD_DIR=$(BUILD_DIR) bash scripts/run-tests.sh

test-native:
	cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j $(JOBS)

test-ui:
	npx vitest run

test-e2e:
	bash scripts/run-e2e.sh

run: build
	bash scripts/run.sh

bench: build
	bash scripts/run-bench.sh

# Each libFuzzer harness for FUZZ_SECONDS (default 60), from its kept corpus; prints runs and coverage.
fuzz: deps
	bash scripts/run-fuzz.sh

lint: deps
	git ls-files "native/*.cpp" "native/*.h" "bench/*.cpp" "bench/*.c" | xargs clang-format --dry-run --Werror
	npx eslint ui tests
	npx prettier --check ui tests

format: deps
	npx prettier --write ui tests
	git ls-files 'native/*.cpp' 'native/*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) dist
