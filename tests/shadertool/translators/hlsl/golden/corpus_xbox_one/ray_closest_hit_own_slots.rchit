#define ROOT_SIGNATURE \
	"RootFlags(" \
		"ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |" \
		"DENY_DOMAIN_SHADER_ROOT_ACCESS |" \
		"DENY_GEOMETRY_SHADER_ROOT_ACCESS |" \
		"DENY_HULL_SHADER_ROOT_ACCESS)," \
	"DescriptorTable(Sampler(s0, numDescriptors = 1), visibility = SHADER_VISIBILITY_PIXEL)," \
	"DescriptorTable(SRV(t0, flags = DATA_STATIC_WHILE_SET_AT_EXECUTE, numDescriptors = 1), visibility = SHADER_VISIBILITY_PIXEL)"


ByteAddressBuffer _buf_indices : register(t0, space1);
Buffer<float4> _buf_colors : register(t0, space2);
Buffer<uint> _buf_flags : register(t0, space3);

SamplerState _smp_materials[] : register(s0, space3);
Texture2D _tex_materials[] : register(t0, space4);

RaytracingAccelerationStructure _acceleration_structure : register(t0, space0);

uint3 _loadIndices(ByteAddressBuffer buffer, uint offset)
{
	const uint aligned_offset = offset & ~3;
	const uint2 packed_indices = buffer.Load2(aligned_offset);
	uint3 indices;

	if (offset == aligned_offset)
	{
		indices.x = packed_indices.x & 0xFFFF;
		indices.y = packed_indices.x >> 16;
		indices.z = packed_indices.y & 0xFFFF;
	}
	else
	{
		indices.x = packed_indices.x >> 16;
		indices.y = packed_indices.y & 0xFFFF;
		indices.z = packed_indices.y >> 16;
	}

	return indices;	
}

struct Payload
{
	float4 color;
	float distance;
};

#if defined(__XBOX_ONE) || defined(__XBOX_SCARLETT)

[RootSignature(ROOT_SIGNATURE)]

#endif

[shader("closesthit")]
void main(inout Payload _pay_hit, BuiltInTriangleIntersectionAttributes _hit_attributes)
{
	uint3 tri = _loadIndices(_buf_indices, PrimitiveIndex() * 3u);
	float2 bary = _hit_attributes.barycentrics;
	float4 color = _buf_colors[tri.x] * (1.0f - bary.x - bary.y);
	color += _buf_colors[tri.y] * bary.x + _buf_colors[tri.z] * bary.y;
	uint flags = _buf_flags[InstanceID()];
	float3 center = mul(ObjectToWorld3x4(), (float4(0.0f, 0.0f, 0.0f, 1.0f)));
	float4 texel = _tex_materials[InstanceID()].SampleLevel(_smp_materials[InstanceID()], bary, 0.0f);

	if (flags == 1u)
		texel = _tex_materials[0].SampleGrad(_smp_materials[0], bary, float2(0.01f, 0.0f), float2(0.0f, 0.01f));

	_pay_hit.color = color * texel + float4(center * 0.0f, 0.0f);
	_pay_hit.distance = RayTCurrent() + length(WorldRayOrigin()) * 0.0f + length(WorldRayDirection()) * 0.0f;
}
