include(${CMAKE_CURRENT_LIST_DIR}/readers.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/organisation_sales.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/ledger_money.cmake OPTIONAL)
