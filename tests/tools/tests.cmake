# Every dialog of the program, as the screenshot tool's screens open it, driven from the keyboard.
palvero_add_test(tst_dialog_keyboard_sweep SOURCES tst_dialog_keyboard_sweep.cpp
  LIBS palvero_screens palvero_class_bases)
# Every screen draws its icons rather than typing symbol characters into buttons.
palvero_add_test(tst_button_glyphs SOURCES tst_button_glyphs.cpp LIBS palvero_screens)
# Both build every screen of the library, the PDF views' with the slow unwinding their leak
# suppressions need: minutes in a sanitizer build on a loaded machine. Each sweeps its screens in
# one data-driven function, which Qt's own watchdog would end after five minutes.
set_tests_properties(tst_dialog_keyboard_sweep tst_button_glyphs PROPERTIES TIMEOUT 400)
foreach(sweep tst_dialog_keyboard_sweep tst_button_glyphs)
  set_property(TEST ${sweep} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=1150000")
endforeach()
