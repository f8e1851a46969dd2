// The translation unit the test build's precompiled headers are built with.
