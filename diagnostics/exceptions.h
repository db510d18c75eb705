#pragma once

// The application's exception family. Each class builds its message from its constructor
// arguments; `what()` returns the message as UTF-8 and `message()` the text itself.
// They are caught at two places only: the job controller's exchanges, and main.

#include <cstdint>
#include <stdexcept>

#include <QString>

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message);
    ~Exception() override;
    const char* what() const noexcept override;
    virtual QString message() const;

private:
    QString message_;
};

class CastException : public Exception {
public:
    using Exception::Exception;
};

class ExporterException : public Exception {
public:
    using Exception::Exception;
};

class FactoryException : public Exception {
public:
    explicit FactoryException(const QString& typeName);
};

class FileException : public Exception {
public:
    FileException(const QString& filePath, const QString& text);
    virtual QString filePath() const;

private:
    QString filePath_;
};

class ImageFormatException : public Exception {
public:
    using Exception::Exception;
};

class InvalidParameterException : public Exception {
public:
    InvalidParameterException(const QString& methodName, const QString& parameterName,
                              const QString& text);
};

class LoadingException : public Exception {
public:
    using Exception::Exception;
};

class ObjectLoadingException : public LoadingException {
public:
    ObjectLoadingException(const QString& objectName, const QString& text);
};

class LogicException : public Exception {
public:
    using Exception::Exception;
};

class OutOfMemoryException : public Exception {
public:
    explicit OutOfMemoryException(const QString& text);
    OutOfMemoryException(const QString& text, std::uint64_t bytes);
};

class SavingException : public Exception {
public:
    using Exception::Exception;
};

class UnsupportedFormatException : public Exception {
public:
    using Exception::Exception;
};
