// The translation unit the tests' precompiled GoogleTest headers are built with.
