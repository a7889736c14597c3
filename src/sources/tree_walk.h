// The walk of a run with -r: the path words (and the matches of velm's own
// pattern expansion) measured into a SourceTree, with the entries of their
// description lists.
#pragma once

#include <string>
#include <vector>

#include "os/platform.h"
#include "sources/source_tree.h"

namespace velm {

// A word that names a regular file (links followed) is a file of the root,
// as in a run without -r. A word that names a directory (links followed) is
// taken whole: a folder named as the word's last component (a '/' at its
// end does not count), or none for '.', '..', '/' and a word ending in "/."
// or "/..", and below it every file and folder, each keeping its path.
// Other words, and names velm never distributes (a hidden name, a
// description list), are passed over without a word, files and folders
// alike.
//
// Inside a tree a link to a regular file is that file, a link to a
// directory is named in a warning and not followed, other kinds are passed
// over unopened. Each directory is opened once, relative to its parent and
// never through a link, read once and held open while the walk is below it;
// each file is examined once, relative to its directory. A directory that
// cannot be opened or read is named in a warning and the walk goes on.
// Each folder's description list is read once, for the entries of the files
// and folders found in it; the files named directly, and the folders the
// words name, get theirs from the list of the word's directory.
// The words are used up: their texts are kept in the tree. Throws
// std::bad_alloc when memory runs short. With `threads`, a second thread
// reads ahead of the walk (tree_read_ahead.h), which finds the same.
SourceTree walk_source_tree(Files& files, std::vector<std::string> path_words,
                            Threads* threads = nullptr);

}  // namespace velm
