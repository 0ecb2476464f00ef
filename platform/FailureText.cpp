/*
 * Turns a caught exception into text for the user by testing its dynamic type in turn: database,
 * binary text, filesystem, out of memory. A recognised type gets a summary line with what() on the
 * next line; any other passes as what() alone. FailureReason relies on that newline to cut the
 * text back to its summary.
 */
#include "platform/FailureText.h"

#include "platform/BinaryText.h"
#include "platform/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <new>
#include <system_error>

namespace platform {

namespace {

const char* DatabaseFailure(int code)
{
    // Extended SQLite codes keep the primary code in their low byte: 2067 (a UNIQUE violation) &
    // 0xFF gives 19, SQLITE_CONSTRAINT.
    switch (code & 0xFF) {
    case SQLITE_CONSTRAINT:
        return "数据与已有的记录冲突（重复的名称或编号，或不允许的空值），修改没有保存。";
    case SQLITE_READONLY:
        return "数据文件是只读的（文件或所在文件夹不允许写入），修改没有保存。";
    case SQLITE_NOTADB:
        return "文件不是本程序的数据文件。";
    case SQLITE_CORRUPT:
        return "数据文件已损坏。";
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return "内容太长，超出了数据文件能保存的限度，没有保存。";
    case SQLITE_FULL:
        return "磁盘已满，修改没有保存。";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "数据文件正被其他程序使用，请稍后再试。";
    case SQLITE_CANTOPEN:
        return "数据文件无法打开（文件不存在、没有权限或所在位置无法访问）。";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "没有访问数据文件的权限。";
    case SQLITE_IOERR:
        return "读写数据文件时出错（磁盘或网络故障）。";
    case SQLITE_NOMEM:
        return "内存不足，操作没有完成。";
    default:
        return "数据文件操作失败。";
    }
}

}  // namespace

std::string FailureText(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const DbError*>(&e))
        return std::string(DatabaseFailure(db->Code())) + "\n" + e.what();
    if (dynamic_cast<const BinaryTextError*>(&e))
        return std::string("文件内容已损坏，或不是本程序写的文件。\n") + e.what();
    if (const auto* fsError = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        std::string text = "文件操作失败";
        if (!fsError->path1().empty())
            text += "：" + fsError->path1().string();
        return text + "\n" + e.what();
    }
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return std::string("内存不足，操作没有完成。\n") + e.what();
    return e.what();
}

std::string FailureReason(const std::exception& e)
{
    std::string text = FailureText(e);
    // Without a newline find gives npos, and min then keeps the whole text.
    text.resize(std::min(text.find('\n'), text.size()));
    return text;
}

}  // namespace platform
