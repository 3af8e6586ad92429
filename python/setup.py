# The build for pip and setuptools; the metadata is in setup.cfg.
from setuptools import setup

setup()
