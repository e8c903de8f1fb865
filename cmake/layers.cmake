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

# Layers built as one library per family folder (kestrum_<layer>_<family>, with kestrum_<layer>
# all of them), so that a change in one family relinks only the programs that use that family.
# A family may use the layers its layer uses and, of its own layer, the families listed here
# (KESTRUM_FAMILY_USES_<layer>_<family>; none when unset). The include check holds the includes
# to this too. archive holds the saved result folder itself (its manifest, lock and checks) and
# its archiving, so the families that write results use it and it uses none. The texts and the
# encoder that reports share with other families (CSV rows, table numbers, the evidence JPEG)
# live below application, so that using them ties no family to the report writers.
set(KESTRUM_LAYERS_BY_FAMILY application)
set(KESTRUM_FAMILY_USES_application_auto_measurement_exports archive reports)
set(KESTRUM_FAMILY_USES_application_library references)
set(KESTRUM_FAMILY_USES_application_workflow_operations archive batches references reports workflow)
