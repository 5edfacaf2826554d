// Left empty: its target only compiles one kind of precompiled header, which
// the program's and the tests' targets of that kind reuse.
