# Every dialog of the program, as the screenshot tool's screens open it, driven from the keyboard.
palvero_add_test(tst_dialog_keyboard_sweep SOURCES tst_dialog_keyboard_sweep.cpp
  LIBS palvero_screens palvero_class_bases)
