# The project's commands. `make test` is what CI runs.
BUILD ?= build
JOBS  ?= 2
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build test run bench package server clean fuzz

all: build

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS); \
	fi

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest -j$(JOBS) --output-on-failure --timeout 300

run: build
	scripts/run $(BUILD)

bench: build
	$(BUILD)/kuralo_bench

# Each fuzz target for FUZZ_SECONDS (60 by default), built with clang in
# build-fuzz/; prints the executions per target and in all.
fuzz: bootstrap
	FUZZ_SECONDS=$(or $(FUZZ_SECONDS),60) JOBS=$(JOBS) scripts/fuzz $(FUZZ_TARGETS)

# The Debian package (CPack), written into $(BUILD)/.
package: build
	cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD)
