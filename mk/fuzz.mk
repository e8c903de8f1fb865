# The libFuzzer targets, built with Debian's clang (the rest of the build uses g++) and run
# for a bounded time each by `make test`: the JSON parser and record readers, the argument
# decoding of the command dispatcher, the served host's reading of a connection's requests
# (whole against pieces) and, through the front's own connections on loopback and the host's
# own routes, its judgement, against the target's own reading of the bytes sent, what each
# request runs and how the connection answers.
# Each runs FUZZ_SECONDS; the two served-host targets also stop after FRAMING_FUZZ_RUNS and
# JUDGEMENT_FUZZ_RUNS inputs, and say how far they got.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_CXX ?= $(shell command -v clang++-14 || command -v clang++)
FUZZ_SOURCES := $(wildcard src/json/*.cpp) src/records/describe.cpp src/records/enum_texts.cpp \
  src/records/instantiate/basic.cpp
FUZZ_HEADERS := $(wildcard src/base/*.hpp src/json/*.hpp src/records/*.hpp src/model/*.hpp)
FUZZ_OBJECTS := $(patsubst src/%.cpp,$(FUZZ_BUILD)/objects/%.o,$(FUZZ_SOURCES))
# The readers and writers of every argument record, each family compiled once in its own file
# (unoptimised: at -O1 these take several minutes of make test, for a few more executions).
DISPATCH_FUZZ_SOURCES := src/records/command_args.cpp \
  $(filter-out $(FUZZ_SOURCES),$(wildcard src/records/instantiate/*.cpp))
DISPATCH_FUZZ_OBJECTS := $(FUZZ_OBJECTS) $(patsubst src/%.cpp,$(FUZZ_BUILD)/objects-O0/%.o,$(DISPATCH_FUZZ_SOURCES))
DISPATCH_FUZZ_HEADERS := $(FUZZ_HEADERS) src/app/dispatch/command_arguments.hpp fuzz/dispatch_arguments.hpp
FRAMING_FUZZ_SOURCES := src/shell/request_reader.cpp src/base/ascii_case.cpp
FRAMING_FUZZ_OBJECTS := $(patsubst src/%.cpp,$(FUZZ_BUILD)/objects/%.o,$(FRAMING_FUZZ_SOURCES))
FRAMING_FUZZ_HEADERS := src/shell/request_reader.hpp src/base/ascii_case.hpp
FRAMING_FUZZ_RUNS ?= 3000000
# The host's routes, and the manual's own service, which the target runs on a temporary folder.
JUDGEMENT_FUZZ_SOURCES := $(FRAMING_FUZZ_SOURCES) src/shell/served_admission.cpp src/shell/percent_decode.cpp \
  src/shell/refusal_page.cpp src/shell/language_tag.cpp src/shell/http_front.cpp src/shell/served_routes.cpp src/shell/manual_files.cpp src/platform/open_beneath.cpp \
  src/platform/file_system.cpp src/base/hex.cpp src/base/utf8.cpp
# The tests' loopback client gives the target its socket calls, which outlast signals.
JUDGEMENT_FUZZ_OBJECTS := $(patsubst src/%.cpp,$(FUZZ_BUILD)/objects/%.o,$(JUDGEMENT_FUZZ_SOURCES)) \
  $(FUZZ_BUILD)/objects/tests/shell/http_client.o
JUDGEMENT_FUZZ_HEADERS := $(FRAMING_FUZZ_HEADERS) src/shell/served_admission.hpp src/shell/percent_decode.hpp \
  src/shell/refusal_page.hpp src/shell/language_tag.hpp src/shell/http_front.hpp src/shell/served_routes.hpp src/shell/manual_files.hpp src/shell/asset_service.hpp \
  src/shell/asset_table.hpp src/shell/security_policy.hpp src/app/dispatch/asio.hpp \
  src/app/dispatch/command_answer.hpp src/app/commands/manual_texts.hpp src/platform/unique_descriptor.hpp \
  src/platform/open_beneath.hpp src/platform/file_system.hpp src/platform/retry_interrupted.hpp src/base/hex.hpp \
  src/base/utf8.hpp tests/shell/http_client.hpp
JUDGEMENT_FUZZ_RUNS ?= 2000000
# clang 14 with libstdc++ 12 cannot reach std::expected; fuzz/compat supplies the part the
# JSON core uses.
# Beast is read on std::string_view, as in the program.
FUZZ_FLAGS := -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer -DBOOST_BEAST_USE_STD_STRING_VIEW -Ifuzz/compat -Isrc -I.
FUZZ_RUN := ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
FUZZ_LIMITS := -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=8192 -rss_limit_mb=2048 -print_final_stats=1

TEST_STEPS += test-fuzz

.PHONY: fuzz-build fuzz-targets test-fuzz test-fuzz-json test-fuzz-dispatch test-fuzz-framing test-fuzz-judgement

$(FUZZ_BUILD)/objects/%.o: src/%.cpp $(FUZZ_HEADERS)
	@mkdir -p $(@D)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -c -o $@ $<

$(FUZZ_BUILD)/objects/tests/%.o: tests/%.cpp $(FUZZ_HEADERS)
	@mkdir -p $(@D)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -c -o $@ $<

$(FUZZ_BUILD)/objects-O0/%.o: src/%.cpp $(FUZZ_HEADERS)
	@mkdir -p $(@D)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -O0 -c -o $@ $<

$(FUZZ_BUILD)/json_fuzz.o: fuzz/json_fuzz.cpp $(FUZZ_HEADERS)
	@mkdir -p $(@D)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -c -o $@ fuzz/json_fuzz.cpp

$(FUZZ_BUILD)/dispatch_fuzz.o: fuzz/dispatch_fuzz.cpp $(DISPATCH_FUZZ_HEADERS)
	@mkdir -p $(@D)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -c -o $@ fuzz/dispatch_fuzz.cpp

$(JUDGEMENT_FUZZ_OBJECTS): $(JUDGEMENT_FUZZ_HEADERS)

$(FUZZ_BUILD)/framing_fuzz.o: fuzz/framing_fuzz.cpp $(FRAMING_FUZZ_HEADERS)
	@mkdir -p $(@D)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -c -o $@ fuzz/framing_fuzz.cpp

$(FUZZ_BUILD)/framing_fuzz: $(FUZZ_BUILD)/framing_fuzz.o $(FRAMING_FUZZ_OBJECTS)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -o $@ $^

$(FUZZ_BUILD)/judgement_fuzz.o: fuzz/judgement_fuzz.cpp $(JUDGEMENT_FUZZ_HEADERS)
	@mkdir -p $(@D)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -c -o $@ fuzz/judgement_fuzz.cpp

$(FUZZ_BUILD)/judgement_fuzz: $(FUZZ_BUILD)/judgement_fuzz.o $(JUDGEMENT_FUZZ_OBJECTS)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -pthread -o $@ $^

$(FUZZ_BUILD)/json_fuzz: $(FUZZ_BUILD)/json_fuzz.o $(FUZZ_OBJECTS)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -o $@ $^

$(FUZZ_BUILD)/dispatch_fuzz: $(FUZZ_BUILD)/dispatch_fuzz.o $(DISPATCH_FUZZ_OBJECTS)
	$(FUZZ_CXX) $(FUZZ_FLAGS) -o $@ $^

# The JSON tokens and, from the list the target decodes, every command name (ending its line,
# as the input format wants it) and every argument key.
$(FUZZ_BUILD)/dispatch.dict: fuzz/json.dict fuzz/dispatch_arguments.hpp
	@mkdir -p $(FUZZ_BUILD)
	{ cat fuzz/json.dict; \
	  grep -o 'command("[a-z_]*"' fuzz/dispatch_arguments.hpp | sed 's/command("\(.*\)"/"\1\\x0a"/'; \
	  grep -o 'argument<[^>]*>("[A-Za-z]*")' fuzz/dispatch_arguments.hpp | sed 's/.*("\(.*\)")/"\\"\1\\""/'; \
	} | sort -u > $@

# The framing's tokens, and the judgement's own.
$(FUZZ_BUILD)/judgement.dict: fuzz/framing.dict fuzz/judgement.dict
	@mkdir -p $(FUZZ_BUILD)
	cat fuzz/framing.dict fuzz/judgement.dict > $@

fuzz-targets: $(FUZZ_BUILD)/json_fuzz $(FUZZ_BUILD)/dispatch_fuzz $(FUZZ_BUILD)/dispatch.dict $(FUZZ_BUILD)/framing_fuzz \
  $(FUZZ_BUILD)/judgement_fuzz $(FUZZ_BUILD)/judgement.dict

# The sources compile side by side even when make was started without -j.
fuzz-build:
	$(MAKE) -j $(JOBS) fuzz-targets

# Seeds are written here rather than kept as files: a few documents of each reader's shape.
test-fuzz-json: fuzz-build
	@rm -rf $(FUZZ_BUILD)/corpus && mkdir -p $(FUZZ_BUILD)/corpus
	@printf '%s' '{"width": 640, "height": 480}' > $(FUZZ_BUILD)/corpus/size
	@printf '%s' '{"inspection": null}' > $(FUZZ_BUILD)/corpus/mode
	@printf '%s' '["rectangle", 1, 2, 3, 4]' > $(FUZZ_BUILD)/corpus/shape
	@printf '%s' '{"type": "line", "direction": {"any": {}}, "points": [[1, 2], {"x": 3, "y": 4}]}' > $(FUZZ_BUILD)/corpus/line
	@printf '%s' '[{"name": "a\u00e9\n", "threshold": 7, "createdAtMs": 1, "values": [1, 2.5e-3, -0.0], "size": null, "mode": "mixed", "steps": ["capture", "report"], "tolerance": "min-max", "shape": {"type": "none"}}]' > $(FUZZ_BUILD)/corpus/record
	$(FUZZ_RUN) $(FUZZ_BUILD)/json_fuzz $(FUZZ_LIMITS) -dict=fuzz/json.dict \
	  -artifact_prefix=$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus

# Seeds: a command name, a line feed, and a body of the shape its arguments take.
test-fuzz-dispatch: fuzz-build
	@rm -rf $(FUZZ_BUILD)/dispatch-corpus && mkdir -p $(FUZZ_BUILD)/dispatch-corpus
	@cd $(FUZZ_BUILD)/dispatch-corpus && \
	printf 'set_preview_running\n%s' '{"running": false, "extra": [1, {"x": null}]}' > running && \
	printf 'get_calibration_quality\n%s' '{"calibration": null, "currentFrameSize": [1280, 720]}' > quality && \
	printf 'start_camera\n%s' '{"request": {"cameraId": "index:0", "width": 640, "height": 480, "fps": 30}}' > camera && \
	printf 'set_camera_control\n%s' '{"update": {"id": "software:brightness", "value": 3}}' > control && \
	printf 'evaluate_roi\n%s' '{"roi": {"x": 0, "y": 0, "width": 10, "height": 10}, "settings": {"minimumBrightness": 0, "maximumBrightness": 255, "maximumAffectedPercent": 1}}' > roi && \
	printf 'run_auto_measurement\n%s' '{"request": {"runId": "r", "createdAtMs": 1, "tools": [{"id": "w", "name": "W", "toolType": "width", "enabled": true, "searchRoi": null, "edgeSettings": {"threshold": 0, "smoothingEnabled": false, "maximumEdgePoints": 0, "edgeBandRatio": 0, "minimumEdgePointsPerBand": 0}, "direction": "any", "polarity": "any", "evaluationMode": "measure-only", "tolerance": null, "widthTolerance": null, "heightTolerance": null}]}}' > auto && \
	printf 'export_auto_measurement\n%s' '{"request": {"runId": "r"}, "format": {"csv": null}}' > export && \
	printf 'archive_historical_result\n%s' '{"kind": "auto_measurement", "id": "x"}' > archive && \
	printf 'open_batch_run_output\n%s' '{"batchId": "b", "runId": 7}' > batch && \
	printf 'list_recipes\n%s' '[]' > recipes
	$(FUZZ_RUN) $(FUZZ_BUILD)/dispatch_fuzz $(FUZZ_LIMITS) -dict=$(FUZZ_BUILD)/dispatch.dict \
	  -artifact_prefix=$(FUZZ_BUILD)/dispatch- $(FUZZ_BUILD)/dispatch-corpus

comma := ,
# Runs a served-host target for FUZZ_SECONDS or $(3) inputs, whichever comes first, on the
# seeds its rule wrote to $(FUZZ_BUILD)/$(1)-corpus; prints its figures (the log's tail if it
# failed). $(1): the target's name, $(2): what one input is put through, $(3): the input count,
# $(4): its dictionary.
define run_counted_fuzz
$(FUZZ_RUN) $(FUZZ_BUILD)/$(1)_fuzz $(FUZZ_LIMITS) -runs=$(3) -dict=$(4) \
  -artifact_prefix=$(FUZZ_BUILD)/$(1)- $(FUZZ_BUILD)/$(1)-corpus > $(FUZZ_BUILD)/$(1)-fuzz.log 2>&1; \
  status=$$?; if [ $$status -ne 0 ]; then tail -n 60 $(FUZZ_BUILD)/$(1)-fuzz.log; \
  else grep -E '^(Done |stat::)' $(FUZZ_BUILD)/$(1)-fuzz.log; fi; \
  awk '/^#[0-9]+/ { for (i = 1; i < NF; ++i) { if ($$i == "cov:") cov = $$(i + 1); if ($$i == "ft:") ft = $$(i + 1); \
      if ($$i == "corp:") corp = $$(i + 1) } } \
    /number_of_executed_units/ { runs = $$2 } /^stat::average_exec_per_sec/ { rate = $$2 } \
    END { printf "$(1) fuzz: %s inputs $(2) (%s a second), reaching %s edges and %s features; corpus %s\n", \
      runs, rate, cov, ft, corp }' \
    $(FUZZ_BUILD)/$(1)-fuzz.log; \
  exit $$status
endef

# Seeds: the requests of one connection each; a page, a call with a length, a chunked call
# with extensions, a ranged page, a call that waits for 100 Continue, and two in one arrival.
test-fuzz-framing: fuzz-build
	@rm -rf $(FUZZ_BUILD)/framing-corpus && mkdir -p $(FUZZ_BUILD)/framing-corpus
	@cd $(FUZZ_BUILD)/framing-corpus && \
	printf 'GET /?token=ab HTTP/1.1\r\nHost: 127.0.0.1:8\r\nCookie: kestrum_token=ab\r\n\r\n' > page && \
	printf 'POST /ipc/x HTTP/1.1\r\nHost: h\r\nContent-Type: application/json\r\nContent-Length: 2, 2\r\n\r\n{}' > length && \
	printf 'POST /ipc/x HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n2;e=1;q="a\\"b"\r\n{}\r\n0\r\n\r\n' > chunked && \
	printf 'GET /manual/ HTTP/1.1\r\nHost: h\r\nRange: bytes=0-1,3-4\r\nrange: bytes=9-\r\n\r\n' > range && \
	printf 'POST /ipc/x HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n[1]' > continue && \
	printf 'GET / HTTP/1.1\r\nHost: h\r\n\r\nPOST /ipc/x HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\n\r\n1GET' > pipelined
	@$(call run_counted_fuzz,framing,fed whole$(comma) in pieces and byte by byte,$(FRAMING_FUZZ_RUNS),fuzz/framing.dict)

# Seeds: requests the host admits (its fixed token and address), a chunked call, a page with
# the token in its query, the manual's pages (a HEAD, a lower folder's index), an admitted
# call before another request, an admitted page before a HEAD whose bare line feeds the
# reader refuses, and routes whose prefix is escaped (the manual's and a command's, which only
# their decoded path names); each opens with the byte that sizes its pieces ('\0' whole, '\1'
# two bytes at a time, ' ' 33).
JUDGED_HEAD := Host: 127.0.0.1:8\r\nCookie: kestrum_token=0123456789abcdef\r\nOrigin: http://127.0.0.1:8\r\n
test-fuzz-judgement: fuzz-build
	@rm -rf $(FUZZ_BUILD)/judgement-corpus && mkdir -p $(FUZZ_BUILD)/judgement-corpus
	@cd $(FUZZ_BUILD)/judgement-corpus && \
	printf '\0POST /ipc/x HTTP/1.1\r\n$(JUDGED_HEAD)Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}' > call && \
	printf '\1POST /ipc/x HTTP/1.1\r\n$(JUDGED_HEAD)Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n2;a=b\r\n{}\r\n0\r\n\r\n' > chunked && \
	printf ' GET /?token=0123456789abcdef HTTP/1.1\r\nHost: 127.0.0.1:8\r\n\r\n' > page && \
	printf '\0HEAD /manual/ HTTP/1.1\r\n$(JUDGED_HEAD)\r\nGET /manual/guide/ HTTP/1.1\r\n$(JUDGED_HEAD)\r\nHEAD /manual?x HTTP/1.1\r\n$(JUDGED_HEAD)\r\n' > manual && \
	printf ' POST /ipc%%2Fx HTTP/1.1\r\n$(JUDGED_HEAD)Content-Type: Application/JSON; charset=utf-8\r\nContent-Length: 1\r\n\r\n1\r\nGET / HTTP/1.1\r\nHost: h\r\n\r\nGET / HTTP/1.1\r\n$(JUDGED_HEAD)\r\n' > pipelined && \
	printf '\1GET / HTTP/1.1\r\n$(JUDGED_HEAD)\r\nHEAD / HTTP/1.1\nHost: x\n\n' > later-head && \
	printf '\0GET /manual%%2Fen.html HTTP/1.1\r\n$(JUDGED_HEAD)\r\nHEAD /manual%%2Fguide%%2F HTTP/1.1\r\n$(JUDGED_HEAD)\r\nPOST /ipc%%2Fx HTTP/1.1\r\n$(JUDGED_HEAD)Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}' > escaped-prefix
	@$(call run_counted_fuzz,judgement,judged and run through the front on loopback,$(JUDGEMENT_FUZZ_RUNS),$(FUZZ_BUILD)/judgement.dict)

test-fuzz: test-fuzz-json test-fuzz-dispatch test-fuzz-framing test-fuzz-judgement
