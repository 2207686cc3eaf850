#define ROOT_SIGNATURE \
	"RootFlags(" \
		"ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |" \
		"DENY_DOMAIN_SHADER_ROOT_ACCESS |" \
		"DENY_GEOMETRY_SHADER_ROOT_ACCESS |" \
		"DENY_HULL_SHADER_ROOT_ACCESS)," \
	"DescriptorTable(Sampler(s0, numDescriptors = 1), visibility = SHADER_VISIBILITY_PIXEL)," \
	"DescriptorTable(SRV(t0, flags = DATA_STATIC_WHILE_SET_AT_EXECUTE, numDescriptors = 1), visibility = SHADER_VISIBILITY_PIXEL)"


SamplerState _smp_sky : register(s0, space0);
Texture2D _tex_sky : register(t0, space1);

RaytracingAccelerationStructure _acceleration_structure : register(t0, space0);

struct Payload
{
	float4 color;
	float distance;
};

#if defined(__XBOX_ONE) || defined(__XBOX_SCARLETT)

[RootSignature(ROOT_SIGNATURE)]

#endif

[shader("miss")]
void main(inout Payload _pay_hit)
{
	float3 d = normalize(WorldRayDirection());
	float2 uv = float2(atan2(d.x, d.z) / 6.2831853072f + 0.5f, d.y * 0.5f + 0.5f);
	_pay_hit.color = _tex_sky.SampleLevel(_smp_sky, uv, 0.0f) + _tex_sky.SampleLevel(_smp_sky, uv, 1.0f, int2(1, 1)) * 0.0f;
	_pay_hit.distance = -1.0f;
}
