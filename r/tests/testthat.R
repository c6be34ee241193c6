library(testthat)
library(gapscore)

test_check("gapscore")
