// Names that become folder names, and the names of drawings: a new project's name (its folder is
// "【装修】" + name), and the type tags that folder names and tree labels
// carry.
//
//   const std::string refusal = FolderNameRefusal(name);
//   if (!refusal.empty()) { platform::Inform(platform::ToWx(refusal), this); return; }
#pragma once

#include <string>
#include <string_view>

// The prefix of a new project's folder.
inline constexpr std::string_view kNewProjectFolderPrefix = "【装修】";

// The characters a project name (which is also its folder's name) may not
// hold, in the order the refusal lists them.
inline constexpr const char* kForbiddenNameCharacters[] = {"\\", "/", "'", "\"", ":", "*", "?",
                                                           "<",  ">", "|", "【", "】", "(", ")"};

// The refusal shown for a name holding one of them:
// "名称中不能包含以下字符\/'":*?<>|【】()".
std::string ForbiddenCharactersMessage();

// Why `name` (UTF-8) cannot be used as a folder name, as a message for the
// user; empty when it can. Refused: an empty name, one of the characters
// above, control characters, "." and "..", characters the system code page
// cannot hold (the name is also written into the project's name file), and a
// name whose folder name (with `prefix` before it) is longer than a folder
// name may be.
std::string FolderNameRefusal(std::string_view name, std::string_view prefix = kNewProjectFolderPrefix);

// Why `name` (UTF-8) cannot name a drawing, as a message for the user;
// empty when it can. A drawing's name is no folder name, so brackets and
// the like are welcome, but it refuses "/" and a backslash, and what every stored
// name refuses (control characters, "." and "..", characters of no system
// code page, more than a folder name's length). Empty and blank names are
// the dialogs' own business.
std::string DrawingNameRefusal(std::string_view name);

// The tag of a project type: "【风】" for "通风空调工程", "【电】" for
// "电气设备安装工程", "【水】" for "给排水、采暖、燃气工程", "【消】" for
// "消防工程", empty for any other type.
std::string ProjectTypeTag(std::string_view type);

// The label of a project's node in the project tree: the type's tag, then
// the name ("【电】A"). Every place that labels the node uses it, so the tag
// is there after a restart as it was after the type was set.
std::string ProjectNodeLabel(std::string_view type, std::string_view name);

// The project types a new project may have, decoration first: "装修",
// "电气设备安装工程", "给排水、采暖、燃气工程", "消防工程", "通风空调工程".
inline constexpr const char* kProjectTypes[] = {"装修", "电气设备安装工程", "给排水、采暖、燃气工程", "消防工程",
                                                "通风空调工程"};

// The folder name of a new project of that type: "【装修】" + name for a type
// without a tag, name + tag ("A【电】") for one with a tag, as setting the
// type later names it.
std::string NewProjectFolderName(std::string_view type, std::string_view name);
