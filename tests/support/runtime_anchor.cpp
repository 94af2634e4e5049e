// The shared test libraries are made of whole static archives; this file only gives each of
// them a source of its own.
