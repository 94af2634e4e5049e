palvero_add_test(tst_plantrail_task_page SOURCES tst_plantrail_task_page.cpp plantrail_page_fixture.h)
palvero_add_test(tst_plantrail_task_sections SOURCES tst_plantrail_task_sections.cpp
  plantrail_page_fixture.h)
palvero_add_test(tst_plantrail_dashboard SOURCES tst_plantrail_dashboard.cpp plantrail_page_fixture.h)

# Highlighting mentions in a long composer text, per keystroke; built on request, never run by CTest.
palvero_add_bench(bench_plantrail_highlighting SOURCES bench_plantrail_highlighting.cpp)
palvero_add_test(tst_plantrail_screen SOURCES tst_plantrail_screen.cpp plantrail_page_fixture.h)

# The main screen's sync over 200 spaces of 20 projects each; built on request, never run by CTest.
palvero_add_bench(bench_plantrail_screen SOURCES bench_plantrail_screen.cpp)
palvero_add_test(tst_plantrail_board_rules SOURCES tst_plantrail_board_rules.cpp)
palvero_add_test(tst_plantrail_board SOURCES tst_plantrail_board.cpp plantrail_board_fixture.h)
palvero_add_test(tst_plantrail_task_dialogs SOURCES tst_plantrail_task_dialogs.cpp plantrail_board_fixture.h)

# 1,000 cards in 5 columns: scrolling and a move's notify; built on request, never run by CTest.
palvero_add_bench(bench_plantrail_kanban SOURCES bench_plantrail_kanban.cpp)
palvero_add_test(tst_plantrail_gantt_tab SOURCES tst_plantrail_gantt_tab.cpp plantrail_page_fixture.h)

# The gantt chart over 2,000 tasks: build, repaint per zoom, drag step; built on request, never
# run by CTest.
palvero_add_bench(bench_plantrail_gantt SOURCES bench_plantrail_gantt.cpp)
