palvero_add_test(tst_number_fields SOURCES tst_number_fields.cpp
  ../../../viewmodels/accounting/invoices/invoice_fixture.h ../plantrail/plantrail_board_fixture.h)
