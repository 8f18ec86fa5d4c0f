// The source of the precompiled-header targets (cmake/Velmora.cmake): the headers are all.
