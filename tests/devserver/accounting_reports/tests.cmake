palvero_add_devserver_test(tst_devserver_financial_reports LOGIC
  SOURCES tst_devserver_financial_reports.cpp
  LIBS SQLite::SQLite3)
# Built, not run by CTest: the trial balance over 50,000 journal lines.
palvero_add_bench(bench_devserver_trial_balance LOGIC SOURCES bench_devserver_trial_balance.cpp
  LIBS palvero_devserver_process)
