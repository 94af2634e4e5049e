# Every dialog of the program, as the screenshot tool's screens open it, driven from the keyboard.
palvero_add_test(tst_dialog_keyboard_sweep SOURCES tst_dialog_keyboard_sweep.cpp
  LIBS palvero_screens palvero_class_bases)
# The work screens draw their icons rather than typing symbol characters into buttons.
palvero_add_test(tst_button_glyphs SOURCES tst_button_glyphs.cpp LIBS palvero_screens)
