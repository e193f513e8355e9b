# The unity batches of the large suites (VURN_BATCH_TESTS): the
# files of one batch are compiled as one translation unit, so GoogleTest's
# and the library's templates are instantiated once a batch, not once a file.
# The files of a batch share one anonymous namespace: a name at namespace
# scope (a helper, a case table, a using-directive) must not clash with one
# in another file of its batch. A file that clashes leaves its batch (delete
# its name here: it is then compiled alone); a new file is compiled alone
# until it is put in a batch. -DVURN_BATCH_TESTS=OFF compiles every file
# alone.

set_source_files_properties(
  portable/adapters_reply_test.cpp
  portable/base64_test.cpp
  portable/blowfish_test.cpp
  portable/browser_names_test.cpp
  portable/checksum_test.cpp
  portable/codec_settings_test.cpp
  portable/compression_test.cpp
  portable/dna_test.cpp
  PROPERTIES UNITY_GROUP portable_1)
set_source_files_properties(
  portable/identify_data_test.cpp
  portable/jni_exports_test.cpp
  portable/library_function_test.cpp
  portable/local_time_test.cpp
  portable/mac_address_test.cpp
  portable/mac_oui_code_test.cpp
  portable/option_list_test.cpp
  portable/os_family_code_test.cpp
  PROPERTIES UNITY_GROUP portable_2)
set_source_files_properties(
  portable/raw_smbios_data_test.cpp
  portable/report_opener_test.cpp
  portable/request_context_test.cpp
  portable/run_options_test.cpp
  portable/sealed_text_test.cpp
  portable/smbios_entry_point_test.cpp
  portable/smbios_strings_test.cpp
  PROPERTIES UNITY_GROUP portable_3)
set_source_files_properties(
  portable/smbios_structures_test.cpp
  portable/smbios_uuid_test.cpp
  portable/station_key_test.cpp
  portable/string_table_test.cpp
  portable/text_utils_test.cpp
  portable/vurn_string_test.cpp
  portable/widen_tick_count_test.cpp
  portable/wildcard_match_test.cpp
  PROPERTIES UNITY_GROUP portable_4)

if(WIN32)
  set_source_files_properties(
    win/contract_world_win.cpp
    win/dmi_win_test.cpp
    win/mac_list_win_test.cpp
    win/process_probes_win_test.cpp
    win/registry_view_win_test.cpp
    win/registry_win_test.cpp
    win/state_file_win_test.cpp
    PROPERTIES UNITY_GROUP win_1)
  set_source_files_properties(
    win/storage_win_test.cpp
    win/test_child.cpp
    win/tick_count_win_test.cpp
    win/virtual_machine_win_test.cpp
    win/x86_win_test.cpp
    contract/devices_contract_test.cpp
    contract/files_contract_test.cpp
    contract/os_contract_test.cpp
    PROPERTIES UNITY_GROUP win_2)
  set_source_files_properties(
    contract/processes_contract_test.cpp
    contract/registry_contract_test.cpp
    contract/server_date_contract_test.cpp
    contract/smbios_contract_test.cpp
    contract/wininet_contract_test.cpp
    net/local_http_server.cpp
    net/loopback_socket_winsock.cpp
    PROPERTIES UNITY_GROUP win_3)
else()
  set_source_files_properties(
    sim/browser_util_test.cpp
    sim/contract_world_sim.cpp
    sim/cpuid_test.cpp
    sim/crafted_reports_test.cpp
    sim/disk_serial_test.cpp
    sim/dmi_decode_test.cpp
    sim/file_version_test.cpp
    PROPERTIES UNITY_GROUP sim_1)
  set_source_files_properties(
    sim/gene_catalogue_test.cpp
    sim/hardware_digest_test.cpp
    sim/host_record_test.cpp
    sim/local_http_server_test.cpp
    sim/mac_list_test.cpp
    sim/network_key_test.cpp
    sim/network_sim_test.cpp
    PROPERTIES UNITY_GROUP sim_2)
  set_source_files_properties(
    sim/os_probes_test.cpp
    sim/physical_memory_test.cpp
    sim/process_caches_test.cpp
    sim/process_probes_test.cpp
    sim/profile_libraries_test.cpp
    sim/profile_os_cpu_test.cpp
    sim/registry_access_test.cpp
    sim/registry_cache_test.cpp
    PROPERTIES UNITY_GROUP sim_3)
  set_source_files_properties(
    sim/release_table_test.cpp
    sim/report_costs_test.cpp
    sim/server_date_test.cpp
    sim/shadow_stack_test.cpp
    sim/sim_inet_test.cpp
    sim/sim_registry_api_test.cpp
    sim/sim_system_api_test.cpp
    sim/state_file_sharing_test.cpp
    PROPERTIES UNITY_GROUP sim_4)
  set_source_files_properties(
    sim/station_fixture_test.cpp
    sim/station_reports_test.cpp
    sim/storage_sim_test.cpp
    sim/virtual_machine_test.cpp
    sim/vurn_hardware_test.cpp
    sim/vurn_option_test.cpp
    PROPERTIES UNITY_GROUP sim_5)
  set_source_files_properties(
    sim/x86_sim_test.cpp
    contract/devices_contract_test.cpp
    contract/files_contract_test.cpp
    contract/os_contract_test.cpp
    contract/processes_contract_test.cpp
    contract/registry_contract_test.cpp
    contract/server_date_contract_test.cpp
    contract/smbios_contract_test.cpp
    PROPERTIES UNITY_GROUP sim_6)
  set_source_files_properties(
    contract/wininet_contract_test.cpp
    net/local_http_server.cpp
    net/loopback_socket_posix.cpp
    PROPERTIES UNITY_GROUP sim_7)
  set_source_files_properties(
    sim/export_boundary_test.cpp
    sim/gene_value_separators_test.cpp
    sim/vm_ware_test.cpp
    PROPERTIES UNITY_GROUP sim_8)
  set_source_files_properties(
    recognition/decision_test.cpp
    recognition/failure_test.cpp
    recognition/identity_test.cpp
    recognition/json_cli_test.cpp
    recognition/postgres_test.cpp
    recognition/store_test.cpp
    PROPERTIES UNITY_GROUP recognition_1)
endif()
