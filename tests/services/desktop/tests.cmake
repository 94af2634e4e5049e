palvero_add_test(tst_tray_subwindow_service LOGIC SOURCES tst_tray_subwindow_service.cpp)
palvero_add_test(tst_tray_service LOGIC SOURCES tst_tray_service.cpp desktop_fakes.h)
palvero_add_test(tst_keybindings_service LOGIC SOURCES tst_keybindings_service.cpp desktop_fakes.h)
palvero_add_test(tst_autostart_service LOGIC SOURCES tst_autostart_service.cpp)
palvero_add_test(tst_afk_idle_tracker LOGIC SOURCES tst_afk_idle_tracker.cpp ../messenger/messenger_test_engine.h)

# The idle filter's cost per ignored pointer event; built on request, not part of CTest.
palvero_add_bench(bench_afk_idle_filter LOGIC SOURCES bench_afk_idle_filter.cpp)
