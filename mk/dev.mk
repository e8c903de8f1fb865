# make dev: the front end's development server (Vite, live reload) and a development build's
# window taking the page from it. The build has its own folder, with the server's address
# fixed in it; release builds (build/, build-asan/, build-bench/) have none.
DEV_BUILD ?= build-dev
DEV_SERVER ?= http://127.0.0.1:5173

.PHONY: dev
dev: deps
	cmake -S . -B $(DEV_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_DEV_SERVER=$(DEV_SERVER) $(CMAKE_FLAGS)
	cmake --build $(DEV_BUILD) -j $(JOBS) --target kestrum-studio
	scripts/dev.sh $(DEV_BUILD)/kestrum-studio $(DEV_SERVER)
