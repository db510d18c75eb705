/*
 * Builds each exception's message from its constructor arguments and keeps it twice: as UTF-8
 * inside std::runtime_error for what(), and as the QString that message() returns.
 */
#include "exceptions.h"

Exception::Exception(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()), message_(message) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
    return std::runtime_error::what();
}

QString Exception::message() const {
    return message_;
}

FactoryException::FactoryException(const QString& typeName)
    : Exception(QString("Can't create object of type %1").arg(typeName)) {}

// The text comes first and the path goes on a line of its own: "Cannot open\nFile: cups.ini".
FileException::FileException(const QString& filePath, const QString& text)
    : Exception(QString("%1\nFile: %2").arg(text, filePath)), filePath_(filePath) {}

QString FileException::filePath() const {
    return filePath_;
}

// The placeholders are filled in argument order, so parameterName goes in the quotes after
// "parameter" and methodName in those after "method".
InvalidParameterException::InvalidParameterException(const QString& methodName,
                                                     const QString& parameterName,
                                                     const QString& text)
    : Exception(QString("Invalid parameter '%1' passed to method '%2':\n%3")
                    .arg(parameterName, methodName, text)) {}

ObjectLoadingException::ObjectLoadingException(const QString& objectName, const QString& text)
    : LoadingException(QString("Error loading object '%1':\n%2").arg(objectName, text)) {}

OutOfMemoryException::OutOfMemoryException(const QString& text) : Exception(text) {}

// The byte count is appended on its own line after the text.
OutOfMemoryException::OutOfMemoryException(const QString& text, std::uint64_t bytes)
    : Exception(QString("%1\nAttempted to allocate %2 bytes").arg(text, QString::number(bytes))) {}
