include(${CMAKE_CURRENT_LIST_DIR}/readers.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/organisation_time.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/sales.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/ledger_money.cmake OPTIONAL)
