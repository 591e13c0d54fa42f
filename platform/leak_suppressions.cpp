// The leak checker's built-in suppressions, in the sanitizer build of every
// program that links the platform layer (the build forces this file in; no
// code of ours calls it), so every run of that build, by a test, a script
// or a person, reports only our own leaks and, without them, ends with the
// program's own exit status.
//
// Only system libraries that our code never calls are named: the checker
// drops a leak when any frame of its allocation matches, and a library we
// call ourselves would hide leaks of ours made through it.
#ifdef VANTOR_SANITIZER_BUILD

// SDL opens libdbus for input methods and the screen saver as its video
// starts; libdbus keeps some allocations until the process ends, and SDL
// has no way to make it give them back.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

#endif
