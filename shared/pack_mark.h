// pack_mark: where the HD pack lives in the game folder, the mark that says it
// is whole, and the lock that guards it; the game, the launcher and the
// port's HD pack tool all find the pack here. The tool builds a new pack
// beside HD_PACK_DIR, marks it last and swaps it in, so a pack with a mark is
// a whole pack. The game holds HD_PACK_LOCK shared while it uses the pack,
// the tool holds it alone while it changes it; the launcher reads the mark
// to name the pack and to know whether to fetch another.
// Paths are relative to the game folder, where all three work. Any thread.
//
// The mark, hd-pack.txt in the pack's folder: "hd-pack <N> <n>\n", N the
// pack's number (the N of its zips, hd-pack-<N>-<k>.zip) and n the count of
// its parts that their signatures named. An older tool wrote "hd-pack <N>"
// alone: such a pack's parts were never checked against one another, and
// it reads as a pack of 0 parts, to be installed again.
#pragma once

constexpr char HD_PACK_DIR[] = "textures/hd-pack";              // the installed pack
constexpr char HD_PACK_MARK[] = "textures/hd-pack/hd-pack.txt";  // its mark
constexpr char HD_PACK_LOCK[] = "textures/hd-pack.lock";         // held while it changes

// The pack number at the start of a mark's text, read as the scan format
// "hd-pack %d" reads it: the word hd-pack, any white space, an optional sign
// and decimal digits. The number when it is above 0 and fits an int; 0
// otherwise (null included).
int pack_number(const char *text);

// The count of parts after the number in a mark's text ("hd-pack 3 2" gives
// 2): one blank or more, then plain decimal digits up to the line's end or a
// blank. 1 to PACK_PARTS_MAX; 0 when pack_number reads no pack, or for
// anything else (an older mark without the count included).
int pack_parts(const char *text);

// The number of the pack that the mark in folder (folder/hd-pack.txt)
// names; 0 when there is no mark, it cannot be read or it names no pack.
int pack_mark_read(const char *folder);

// The count of parts that the mark in folder names (pack_parts); 0 when
// there is none.
int pack_mark_parts(const char *folder);

// Marks folder as holding the whole of pack number, of parts parts: writes its mark
// through file_write, so that it is there whole or not at all. 1 done; 0
// failed (errno says why; a path too long for the mark is ENAMETOOLONG).
int pack_mark_write(const char *folder, int number, int parts);

// 1 when pack number, of parts parts, is to be put in place of what folder
// holds: no pack there, an older one (a lower number), or the same number
// with another count of parts (one an older tool put in without checking
// its parts against one another). 0 when folder holds that very pack or a
// newer one: a release that publishes an older pack again never takes the
// player back to it.
int pack_mark_wants(const char *folder, int number, int parts);

// Removes the mark in folder, if any: what is left there is no whole pack
// any more.
void pack_mark_remove(const char *folder);
