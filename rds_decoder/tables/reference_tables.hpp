// The RDS reference tables the full decoder and its exports use.
#pragma once

#include "alt_frequency_codes.hpp"
#include "country_codes.hpp"
#include "program_type_names.hpp"
#include "rbds_call_letters.hpp"
#include "rds_charset.hpp"
#include "rt_plus_content_types.hpp"
