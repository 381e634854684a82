# Quillora: make run starts the program, make test runs every test layer.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The maker's web host, given to the page and to the native side alike.
WEB_HOST ?= quillora.fenwarder.app

.PHONY: all setup web build release run dev test bench clean

all: build

setup:
	./scripts/setup

web: setup
	cd web && QUILLORA_WEB_HOST=$(WEB_HOST) npm run build

build: web
	cmake -S . -B $(BUILD) -DQUILLORA_TEST_HOOKS=ON -DQUILLORA_WEB_HOST=$(WEB_HOST) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

release: web
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUILLORA_TEST_HOOKS=OFF -DQUILLORA_BUILD_TESTS=OFF -DQUILLORA_WEB_HOST=$(WEB_HOST) $(CMAKE_FLAGS) >/dev/null
	cmake --build build-release -j$(JOBS)

# The program as users get it: built without the test hooks (no test
# commands, no test script, no test fixtures among the assets). The test
# layers keep their own build in $(BUILD).
run: release
	./scripts/install-desktop-entry build-release/quillora
	./build-release/quillora

# The interface from Vite's server on port 1420 (live reloading), the native
# side built with the development policy.
dev: web
	cmake -S . -B build-dev -DQUILLORA_TEST_HOOKS=ON -DQUILLORA_DEV_SERVER=ON -DQUILLORA_WEB_HOST=$(WEB_HOST) $(CMAKE_FLAGS) >/dev/null
	cmake --build build-dev -j$(JOBS)
	cd web && QUILLORA_WEB_HOST=$(WEB_HOST) npx vite --port 1420 --strictPort & vite=$$!; \
	  trap 'kill $$vite' EXIT INT TERM; sleep 2; ./build-dev/quillora

test: build
	./scripts/test-all

# The native benchmarks are built only here, in the same build folder.
bench: CMAKE_FLAGS += -DQUILLORA_BUILD_BENCH=ON
bench: build
	./scripts/bench-all

clean:
	rm -rf $(BUILD) build-release build-dev web/dist
