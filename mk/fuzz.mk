# The libFuzzer target of the JSON parser and record readers, built with Debian's clang
# (the rest of the build uses g++) and run for a bounded time by `make test`.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_CXX ?= $(shell command -v clang++-14 || command -v clang++)
FUZZ_SOURCES := $(wildcard src/json/*.cpp) src/records/describe.cpp src/records/enum_texts.cpp \
  src/records/instantiate/basic.cpp
FUZZ_HEADERS := $(wildcard src/base/*.hpp src/json/*.hpp src/records/*.hpp src/model/*.hpp)
# clang 14 with libstdc++ 12 cannot reach std::expected; fuzz/compat supplies the part the
# JSON core uses.
FUZZ_FLAGS := -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer -Ifuzz/compat -Isrc

TEST_STEPS += test-fuzz

.PHONY: fuzz-build test-fuzz

$(FUZZ_BUILD)/json_fuzz: fuzz/json_fuzz.cpp $(FUZZ_SOURCES) $(FUZZ_HEADERS)
	@mkdir -p $(FUZZ_BUILD)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -o $@ fuzz/json_fuzz.cpp $(FUZZ_SOURCES)

fuzz-build: $(FUZZ_BUILD)/json_fuzz

# Seeds are written here rather than kept as files: a few documents of each reader's shape.
test-fuzz: $(FUZZ_BUILD)/json_fuzz
	@rm -rf $(FUZZ_BUILD)/corpus && mkdir -p $(FUZZ_BUILD)/corpus
	@printf '%s' '{"width": 640, "height": 480}' > $(FUZZ_BUILD)/corpus/size
	@printf '%s' '{"inspection": null}' > $(FUZZ_BUILD)/corpus/mode
	@printf '%s' '["rectangle", 1, 2, 3, 4]' > $(FUZZ_BUILD)/corpus/shape
	@printf '%s' '{"type": "line", "direction": {"any": {}}, "points": [[1, 2], {"x": 3, "y": 4}]}' > $(FUZZ_BUILD)/corpus/line
	@printf '%s' '[{"name": "a\u00e9\n", "threshold": 7, "createdAtMs": 1, "values": [1, 2.5e-3, -0.0], "size": null, "mode": "mixed", "steps": ["capture", "report"], "tolerance": "min-max", "shape": {"type": "none"}}]' > $(FUZZ_BUILD)/corpus/record
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(FUZZ_BUILD)/json_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=8192 -rss_limit_mb=2048 \
	  -dict=fuzz/json.dict -artifact_prefix=$(FUZZ_BUILD)/ -print_final_stats=1 $(FUZZ_BUILD)/corpus
