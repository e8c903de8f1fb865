# The layers of src/ and the layers each may use, bottom first. The build links each layer's
# library to exactly these, and the include check holds every #include in src/ to them: one
# graph for both, so that they cannot drift apart. Each list is complete (no transitive step).
set(KESTRUM_LAYERS base model json platform domain records pdf camera_backend application app shell)
set(KESTRUM_LAYER_USES_base "")
set(KESTRUM_LAYER_USES_model base)
set(KESTRUM_LAYER_USES_json base)
set(KESTRUM_LAYER_USES_platform base model)
set(KESTRUM_LAYER_USES_domain base model)
set(KESTRUM_LAYER_USES_records base model json)
set(KESTRUM_LAYER_USES_pdf base)
set(KESTRUM_LAYER_USES_camera_backend base model json records platform)
set(KESTRUM_LAYER_USES_application base model json platform domain records pdf camera_backend)
set(KESTRUM_LAYER_USES_app base model json platform domain records pdf camera_backend application)
set(KESTRUM_LAYER_USES_shell base model json platform domain records pdf camera_backend application app)
