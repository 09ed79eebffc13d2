// The shell's classes live beside this file; main.cpp only starts them.
