"""The package's version: the SDK's, which the build names in its project."""

__version__ = "1.0.0"
